# Warnings for the project's own targets.
function(vandrel_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()
