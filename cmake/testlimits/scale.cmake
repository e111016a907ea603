# Run by ctest once every test is read: each limit in vandrel_test_limits
# (pairs of test and seconds, the build's factor applied) times
# VANDREL_TEST_TIME_FACTOR (default 1). The program vandrel_test_time_factor
# reads it with the parser the tests' own waits use (tests/platform/
# timefactor.h) and prints it in thousandths, as ctest computes with whole
# numbers.
execute_process(COMMAND "${vandrel_test_time_factor}" RESULT_VARIABLE failed OUTPUT_VARIABLE permille
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT EXISTS "${vandrel_test_time_factor}")
  message(WARNING "${vandrel_test_time_factor} is not built: the limits stay unscaled")
  set(permille 1000)
elseif(failed)
  message(WARNING "VANDREL_TEST_TIME_FACTOR=$ENV{VANDREL_TEST_TIME_FACTOR} is not a positive number: "
                  "the limits stay unscaled")
  set(permille 1000)
endif()
if(NOT permille EQUAL 1000)
  set(rest ${vandrel_test_limits})
  while(rest)
    list(POP_FRONT rest test seconds)
    math(EXPR seconds "(${seconds} * ${permille} + 999) / 1000")
    set_tests_properties(${test} PROPERTIES TIMEOUT ${seconds})
  endwhile()
endif()
