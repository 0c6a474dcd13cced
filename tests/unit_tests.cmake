# The console layer and random_diagonal's generator, each tested on its own,
# in every build that runs tests. GoogleTest is ready (its targets);
# `unit_test_properties` are added to each test. Natively each case is a
# test of its own.
include(GoogleTest)

# Adds the unit test program `name`, built from the sources that follow.
function(unit_test name timeout)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE GTest::gtest_main)
  strict_warnings(${name})
  if(WIN32)
    set_target_properties(${name} PROPERTIES
      CROSSCOMPILING_EMULATOR "${wine_launcher}")
    add_dependencies(${name} wine_prefix)  # it runs in the prefix
  endif()
  if(CMAKE_CROSSCOMPILING)
    # Through an emulator each run pays its start-up: the whole program is
    # one test, which names each case that fails.
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES TIMEOUT 300 ${unit_test_properties})
  else()
    gtest_discover_tests(${name} PROPERTIES TIMEOUT ${timeout})
  endif()
endfunction()

# The console layer's reads and output, on their own.
unit_test(console_test 30 charset_test.cpp input_test.cpp output_test.cpp
  wide_console_test.cpp)
target_link_libraries(console_test PRIVATE console wide_console)
# And on Windows, where the system's calls fail, through stand-ins for them,
# whose reasons are wine's words (harness/wine_words.h).
if(WIN32)
  target_sources(console_test PRIVATE win32_calls_test.cpp)
  target_include_directories(console_test PRIVATE harness)
endif()

# random_diagonal's generator, on its own: on every platform it draws the
# same values from the same seed, all of them lines that print_each makes
# once.
unit_test(random_numbers_test 60 random_numbers_test.cpp)
target_include_directories(random_numbers_test PRIVATE
  ${PROJECT_SOURCE_DIR}/random_diagonal ${PROJECT_SOURCE_DIR}/console)
