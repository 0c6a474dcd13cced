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
# as the programs are: here, or in that build, by `default`, whose own
# builds are that build's (g++, Release).
if(DEFINED HOST_TESTS_DIR)
  include(host_dialogues.cmake)
  set(settings "")
  if(SANITIZE)
    set(settings DIALOGUE_SANITIZED=1)
  endif()
  host_dialogue_environment(environment linux ${settings})
  # The cases, listed when the tests start, once the shared build has made
  # the program; run, as listed, in that environment (an emulator's place).
  set_target_properties(dialogue_test PROPERTIES
    CROSSCOMPILING_EMULATOR "env;${environment}")
  set(filter "")
  if(SANITIZE OR COVERAGE)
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
  target_compile_definitions(dialogue_test PRIVATE
    LIGHTEST_WOMAN_PATH="$<TARGET_FILE:lightest_woman>"
    RANDOM_DIAGONAL_PATH="$<TARGET_FILE:random_diagonal>"
    RELEASE_PACKAGE="${release_package}" RELEASE_VERSION="${release_version}"
    RELEASE_COPYRIGHT="${release_copyright}")
  add_dependencies(dialogue_test lightest_woman random_diagonal)

  # The Spanish locales that the dialogue tests name (LOCPATH), made by the
  # build with the C library's localedef, so that every test finds them
  # ready: es_ES in UTF-8 and in ISO-8859-1. localedef may warn, and say so
  # in its status, yet make the locale: what counts is that it is there.
  set(spanish_locales "${CMAKE_CURRENT_BINARY_DIR}/locales")
  set(made_locales "")
  foreach(charset UTF-8 ISO-8859-1)
    set(locale "${spanish_locales}/es_ES.${charset}")
    add_custom_command(OUTPUT "${locale}/LC_CTYPE"
      # localedef makes the locale's folder, not the one it is in; Ninja
      # makes that one for the output, make does not.
      COMMAND "${CMAKE_COMMAND}" -E make_directory "${spanish_locales}"
      COMMAND sh -c "localedef -i es_ES -f ${charset} '${locale}' || test -r '${locale}/LC_CTYPE'"
      COMMENT "Making the locale es_ES.${charset} for the tests" VERBATIM)
    list(APPEND made_locales "${locale}/LC_CTYPE")
  endforeach()
  add_custom_target(spanish_locales DEPENDS ${made_locales})
  add_dependencies(dialogue_test spanish_locales)
  target_compile_definitions(dialogue_test PRIVATE
    SPANISH_LOCALES="${spanish_locales}")
  strict_warnings(dialogue_test)
  gtest_discover_tests(dialogue_test PROPERTIES TIMEOUT 120)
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

# The set-up's checks of what is missing (cmake/setup.sh), tried with each
# tool they ask failing in turn: asked for by the `default` preset of the
# test command, which runs on a machine that the set-up made ready; never
# by a package build, which has no use for the set-up.
option(TEST_SETUP "Test cmake/setup.sh's checks with failing tools" OFF)
if(TEST_SETUP)
  add_test(NAME setup.stops_where_a_tool_fails
    COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/setup_test.sh" "${PROJECT_SOURCE_DIR}")
  set_tests_properties(setup.stops_where_a_tool_fails PROPERTIES
    TIMEOUT 600 LABELS build)
endif()
