# The tests of a build for this machine (the `default`, `upstream`,
# `sanitize` and `coverage` presets, and a distribution's): the unit tests,
# the dialogue tests over the built programs, what ships, and, in
# `sanitize`, libFuzzer over the reads.

# GoogleTest: Debian's build of it.
find_package(GTest REQUIRED)
set(unit_test_properties "")
include(unit_tests.cmake)

# The built programs, driven through pipes, files and a pseudo-terminal by
# the dialogue tests, each case a test of its own: those of the build in
# HOST_TESTS_DIR where it is set, as the presets set it, which share it
# (host_dialogues.cmake); else built here, as a distribution builds them,
# and as that shared build does. Their harness is tested where it is built
# as the programs are: here, or in that build, by the presets whose own
# builds are that build's (`default`, g++, and `sanitize`, clang++).
if(DEFINED HOST_TESTS_DIR)
  include(host_dialogues.cmake)
  set(settings "")
  if(SANITIZE)
    set(settings DIALOGUE_SANITIZED=1)
  endif()
  dialogue_tests_for(linux ${settings})
  # The cases, listed when the tests start, once the shared build has made
  # the program.
  set(filter "")
  if(COVERAGE)
    set(filter TEST_FILTER -harness.*)
  endif()
  gtest_discover_tests(dialogue_test DISCOVERY_MODE PRE_TEST ${filter}
    PROPERTIES TIMEOUT 120)
else()
  add_subdirectory(harness)
  add_executable(dialogue_test dialogue_test.cpp conversation_test.cpp
    fault_test.cpp)
  target_link_libraries(dialogue_test PRIVATE harness GTest::gtest_main)
  target_include_directories(dialogue_test PRIVATE
    ${PROJECT_SOURCE_DIR}/random_diagonal)
  add_dependencies(dialogue_test lightest_woman random_diagonal)

  # The Spanish locales that the dialogue tests name (LOCPATH), for
  # themselves and for the programs, in this machine's byte order.
  include(${CMAKE_CURRENT_SOURCE_DIR}/spanish_locales.cmake)
  set(spanish_locales "${CMAKE_CURRENT_BINARY_DIR}/locales")
  add_spanish_locales(spanish_locales "${spanish_locales}")
  add_dependencies(dialogue_test spanish_locales)

  # Every file that the dialogue tests run or read besides themselves,
  # named to them from the folder of dialogue_test, and listed, from the
  # top of the build, in dialogue_test.files: a build that shares these
  # tests runs a copy of what that list names (host_dialogues.cmake).
  # Where this build serves others (DIALOGUE_TESTS_SHARED), the tests'
  # programs are theirs, and must be named (harness/programs.h).
  set(dialogue_test_folder "$<TARGET_FILE_DIR:dialogue_test>")
  set(listed "$<PATH:RELATIVE_PATH,$<TARGET_FILE:dialogue_test>,${CMAKE_BINARY_DIR}>")
  foreach(name_and_file IN ITEMS
      "LIGHTEST_WOMAN_PATH|$<TARGET_FILE:lightest_woman>"
      "RANDOM_DIAGONAL_PATH|$<TARGET_FILE:random_diagonal>"
      "JOB_SHELL_PATH|$<TARGET_FILE:job_shell>"
      "PEAK_MEMORY_PATH|$<TARGET_FILE:peak_memory>"
      "SYSTEM_FAULTS_PATH|$<TARGET_FILE:system_faults>"
      "SPANISH_LOCALES|${spanish_locales}")
    string(REPLACE "|" ";" name_and_file "${name_and_file}")
    list(GET name_and_file 0 name)
    list(GET name_and_file 1 file)
    target_compile_definitions(harness PUBLIC
      "${name}=\"$<PATH:RELATIVE_PATH,${file},${dialogue_test_folder}>\"")
    string(APPEND listed "\n$<PATH:RELATIVE_PATH,${file},${CMAKE_BINARY_DIR}>")
  endforeach()
  file(GENERATE OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/dialogue_test.files"
    CONTENT "${listed}\n")
  target_compile_definitions(dialogue_test PRIVATE
    RELEASE_PACKAGE="${release_package}" RELEASE_VERSION="${release_version}"
    RELEASE_COPYRIGHT="${release_copyright}")
  strict_warnings(dialogue_test)
  option(DIALOGUE_TESTS_SHARED
    "Build the dialogue tests for other builds, whose programs they test" OFF)
  if(DIALOGUE_TESTS_SHARED)
    target_compile_definitions(dialogue_test PRIVATE PROGRAMS_NAMED_BY_ENVIRONMENT)
  else()
    gtest_discover_tests(dialogue_test PROPERTIES TIMEOUT 120)
  endif()
endif()

# The tests of the build rather than of the behaviour carry the label
# `build`, which the coverage run leaves out (CMakePresets.json).

# What `cmake --install` ships, staged in DESTDIR, and the manual pages
# rendered.
add_shipping_test(shipping linux "-DPREFIX=${CMAKE_INSTALL_PREFIX}")
set_tests_properties(shipping PROPERTIES LABELS build)

# The builder's _FORTIFY_SOURCE kept, and a few whole dialogues under
# valgrind's memcheck (not in the sanitize build: the two do not mix).
if(NOT SANITIZE)
  add_fortify_test()
  add_test(NAME memcheck
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/memcheck.sh
      $<TARGET_FILE:lightest_woman> $<TARGET_FILE:random_diagonal>)
  set_tests_properties(memcheck PROPERTIES TIMEOUT 300 LABELS build
    SKIP_RETURN_CODE 77)
endif()

add_subdirectory(fuzz)

# The project's own scripts, asked for by the `default` preset of the test
# command, which runs on a machine that the set-up made ready; never by a
# package build, which has no use for them: the set-up's checks of what is
# missing (cmake/setup.sh), tried with each tool they ask failing in turn;
# and the README's first command (cmake/run.sh), with what its programs
# load.
option(TEST_SCRIPTS "Test cmake/setup.sh's checks and cmake/run.sh" OFF)
if(TEST_SCRIPTS)
  add_test(NAME setup.stops_where_a_tool_fails
    COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/setup_test.sh" "${PROJECT_SOURCE_DIR}")
  add_test(NAME run.builds_and_starts_programs_that_load_the_c_library_alone
    COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/first_command_test.sh"
      "${PROJECT_SOURCE_DIR}" "${CMAKE_READELF}")
  set_tests_properties(setup.stops_where_a_tool_fails
    run.builds_and_starts_programs_that_load_the_c_library_alone PROPERTIES
    TIMEOUT 600 LABELS build)
endif()
