# The dialogue tests, built for this machine in a build of their own,
# HOST_TESTS_DIR, and run against this build's programs: those of a build
# for another platform through its emulator (wine64, or qemu-user with its
# sysroot), those of a sanitized or coverage build as they are. One build
# of them serves every build that names it: the presets share build/host,
# compiled by g++, and `sanitize` build/host-clang, by clang++, each with
# the warnings of the build that brings it up to date. Each such build
# brings it up to date with the sources and with its arguments before its
# tests run, holding a lock while it does (shared_build.cmake), then takes
# a copy of the test program and the files it runs (dialogue-tests/, in the
# build's own folder), which its tests run: another build that brings the
# shared one up to date meanwhile changes nothing under them. Included
# where HOST_TESTS_DIR is set; a build that leaves it unset (`upstream`, a
# distribution's) builds the dialogue tests itself (native.cmake), as the
# shared build does.

if(NOT DEFINED HOST_TESTS_DIR)
  set(HOST_TESTS_DIR "${CMAKE_BINARY_DIR}/host")
endif()
set(HOST_TESTS_COMPILER "c++" CACHE STRING
  "The compiler of the dialogue tests' build for this machine")
set(dialogue_tests_copy "${CMAKE_BINARY_DIR}/dialogue-tests")

# The target host_dialogue_test, which brings the shared build up to date
# and takes the copy. That build is a Release build optimized at -O1 only:
# the tests do the same, and the compilers take much less time over
# GoogleTest's templates than at -O3 (the dialogue tests' one unit: g++
# 12, 16 s against 27 s; clang 14, 16 s against 20 s).
add_custom_target(host_dialogue_test ALL
  COMMAND "${CMAKE_COMMAND}" "-DSOURCE_DIR=${PROJECT_SOURCE_DIR}"
    "-DBUILD_DIR=${HOST_TESTS_DIR}" -DTARGETS=dialogue_test
    "-DARGUMENTS=-G;${CMAKE_GENERATOR};-DCMAKE_BUILD_TYPE=Release;-DCMAKE_CXX_FLAGS_RELEASE=-O1 -DNDEBUG;-DCMAKE_CXX_COMPILER=${HOST_TESTS_COMPILER};-DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER};-DUNITY_TESTS=${UNITY_TESTS};-DWARNINGS_AS_ERRORS=${WARNINGS_AS_ERRORS};-DDIALOGUE_TESTS_SHARED=ON"
    "-DCOPY_DIR=${dialogue_tests_copy}" -DCOPY_LIST=tests/dialogue_test.files
    -P "${CMAKE_CURRENT_SOURCE_DIR}/shared_build.cmake"
  COMMENT "Bringing the dialogue tests for this machine up to date in ${HOST_TESTS_DIR}"
  USES_TERMINAL VERBATIM)

# Writes `dialogue_test` in this folder: a script that runs the copy of the
# dialogue tests with the environment that names this build's programs to
# them (harness/programs.h), programs of `platform` ("windows" or "linux"),
# with the settings ARGN besides. The target dialogue_test is that script.
function(dialogue_tests_for platform)
  list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " launcher)
  set(quoted "")
  foreach(word IN ITEMS ${ARGN} "DIALOGUE_LAUNCHER=${launcher}"
      "LIGHTEST_WOMAN=$<TARGET_FILE:lightest_woman>"
      "RANDOM_DIAGONAL=$<TARGET_FILE:random_diagonal>"
      "DIALOGUE_PLATFORM=${platform}" "${dialogue_tests_copy}/tests/dialogue_test")
    string(REPLACE "'" "'\\''" word "${word}")
    string(APPEND quoted " \\\n  '${word}'")
  endforeach()
  file(GENERATE OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/dialogue_test"
    CONTENT "#!/bin/sh\n# The dialogue tests against this build's programs.\nexec env${quoted} \\\n  \"$@\"\n"
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
      GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  add_executable(dialogue_test IMPORTED)
  set_target_properties(dialogue_test PROPERTIES
    IMPORTED_LOCATION "${CMAKE_CURRENT_BINARY_DIR}/dialogue_test")
endfunction()

# Adds the tests `name`.0 and `name`.1, the two halves of the dialogue tests
# (GoogleTest's shards), for the programs of a build for another platform,
# each run of which pays the emulator's start-up: `platform` and ARGN as
# for dialogue_tests_for. Those that need what the platform lacks skip
# themselves, saying so. The harness's own tests are left out: they test
# this machine, which the native builds test already.
function(add_host_dialogue_tests name platform)
  dialogue_tests_for(${platform} ${ARGN})
  foreach(shard 0 1)
    add_test(NAME ${name}.${shard}
      COMMAND "${CMAKE_CURRENT_BINARY_DIR}/dialogue_test" --gtest_filter=-harness.*)
    set_tests_properties(${name}.${shard} PROPERTIES TIMEOUT 600
      ENVIRONMENT "GTEST_TOTAL_SHARDS=2;GTEST_SHARD_INDEX=${shard}")
  endforeach()
endfunction()
