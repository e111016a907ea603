# vandrel_add_test(NAME src... [BUS] [GUI] [LIBS lib...] [TIMEOUT s])
#   One GoogleTest executable, one CTest entry.
#   GUI: runs with the offscreen Qt platform (no display needed).
#   BUS: runs under its own private session bus (dbus-run-session).
#   TIMEOUT: the test's limit in the plain build (default 300 s); see
#   vandrel_test_limit for how it scales.
find_program(DBUS_RUN_SESSION dbus-run-session)

# Sanitizer settings for every test and the programs it starts. Leaks inside
# system libraries are suppressed by the list in tests/sanitizer; any report
# makes the test fail.
set(VANDREL_SANITIZER_ENV
  "ASAN_OPTIONS=check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1"
  "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/sanitizer/lsan.supp:print_suppressions=0"
  "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")

# Every test runs with a home and XDG folders of its own under the build tree:
# what a test stores for "the user" (the file dialogs' history, the registry
# store, settings) never reaches the user's own files, nor another test. The
# fixture test "test_homes" empties them at the start of each run; the runtime
# folder (sockets only) is shared.
set(VANDREL_TEST_HOMES ${CMAKE_BINARY_DIR}/test-homes)

# The environment that gives test name its own folders.
function(vandrel_test_home_environment name out)
  set(home ${VANDREL_TEST_HOMES}/${name})
  set(${out} "HOME=${home}" "XDG_CONFIG_HOME=${home}/.config" "XDG_DATA_HOME=${home}/.local/share"
             "XDG_STATE_HOME=${home}/.local/state" "XDG_CACHE_HOME=${home}/.cache"
             "XDG_RUNTIME_DIR=${VANDREL_TEST_HOMES}/run" PARENT_SCOPE)
endfunction()

add_test(NAME test_homes
         COMMAND sh -c "rm -rf \"$0\" && mkdir -p \"$0\" && mkdir -m 700 \"$0/run\"" ${VANDREL_TEST_HOMES})
vandrel_test_home_environment(test_homes env)
set_tests_properties(test_homes PROPERTIES FIXTURES_SETUP test_homes ENVIRONMENT "${env}")

# For tests added with add_test: their own folders as above.
function(vandrel_isolate_test name)
  vandrel_test_home_environment(${name} env)
  set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT ${env})
  set_property(TEST ${name} APPEND PROPERTY FIXTURES_REQUIRED test_homes)
endfunction()

# Time limits. A test's verdict must not depend on what else the machine
# runs: every limit of a test, ctest's for the whole test and each bound a
# test waits within (tests/platform/testtime.h), is the plain build's figure
# times the build's own factor (the sanitizers make everything several times
# slower) times VANDREL_TEST_TIME_FACTOR from the environment the tests run in
# (default 1), for a machine that is busy with other work.
if(VANDREL_SANITIZE)
  set(VANDREL_TEST_BUILD_TIME_FACTOR 4)
else()
  set(VANDREL_TEST_BUILD_TIME_FACTOR 1)
endif()

# Gives test name the limit of seconds (the plain build's figure). ctest
# reads every test before it applies the user's factor (cmake/testlimits).
function(vandrel_test_limit name seconds)
  math(EXPR limit "${seconds} * ${VANDREL_TEST_BUILD_TIME_FACTOR}")
  set_tests_properties(${name} PROPERTIES TIMEOUT ${limit})
  set_property(GLOBAL APPEND PROPERTY VANDREL_TEST_LIMITS ${name} ${limit})
endfunction()

function(vandrel_add_test name)
  cmake_parse_arguments(T "BUS;GUI" "TIMEOUT" "LIBS" ${ARGN})
  add_executable(${name} ${T_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE VANDREL_TEST_BINARY_DIR="${CMAKE_BINARY_DIR}"
                                             VANDREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                             VANDREL_TEST_BUILD_TIME_FACTOR=${VANDREL_TEST_BUILD_TIME_FACTOR})
  vandrel_warnings(${name})
  # Test code is compiled without optimisation: it runs in seconds either way,
  # and the build (what CI waits for) is much faster. The code under test keeps
  # its optimised build.
  target_compile_options(${name} PRIVATE -O0)
  if(T_BUS)
    if(NOT DBUS_RUN_SESSION)
      message(FATAL_ERROR "dbus-run-session not found; run scripts/setup")
    endif()
    add_test(NAME ${name} COMMAND ${DBUS_RUN_SESSION} -- $<TARGET_FILE:${name}>)
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  vandrel_test_home_environment(${name} env)
  list(APPEND env "LC_ALL=C.UTF-8")
  if(T_GUI)
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  if(VANDREL_SANITIZE)
    list(APPEND env ${VANDREL_SANITIZER_ENV})
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" FIXTURES_REQUIRED test_homes)
  vandrel_test_limit(${name} ${T_TIMEOUT})
endfunction()
