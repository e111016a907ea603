# Warnings for the project's own targets. VANDREL_WERROR turns them into
# errors (scripts/test switches it on for CI), so a warning fails the build
# instead of scrolling past.
option(VANDREL_WERROR "Treat compiler warnings of the project's own code as errors" OFF)

function(vandrel_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(VANDREL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
