# The dialogue tests of a build for another platform: those of this
# machine's `default` build, the one build of them, run against this build's
# programs through its emulator (wine64, or qemu-user with its sysroot). All
# of them, in two halves (GoogleTest's shards); those that need what the
# platform lacks skip themselves, saying so. A test that runs first
# (`name`.built, a fixture) brings the `default` build's dialogue tests up
# to date, configuring that build where it is not yet: nothing is built
# when the test command has just built it.
set(host_build "${PROJECT_SOURCE_DIR}/build/default")
set(host_dialogue_test "${host_build}/tests/dialogue_test")

# Adds the tests `name`.0 and `name`.1, the two halves, for programs of
# `platform` ("windows" or "linux"), with the environment ARGN besides, and
# the fixture `name`.built that they need.
function(add_host_dialogue_tests name platform)
  add_test(NAME ${name}.built
    COMMAND sh -c "{ test -f '${host_build}/CMakeCache.txt' || '${CMAKE_COMMAND}' --preset default; } && '${CMAKE_COMMAND}' --build --preset default --target dialogue_test"
    WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}")
  set_tests_properties(${name}.built PROPERTIES TIMEOUT 600
    FIXTURES_SETUP ${name}.built)
  list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " launcher)
  foreach(shard 0 1)
    add_test(NAME ${name}.${shard} COMMAND "${host_dialogue_test}")
    set_tests_properties(${name}.${shard} PROPERTIES TIMEOUT 600
      FIXTURES_REQUIRED ${name}.built
      ENVIRONMENT "${ARGN};DIALOGUE_LAUNCHER=${launcher};LIGHTEST_WOMAN=$<TARGET_FILE:lightest_woman>;RANDOM_DIAGONAL=$<TARGET_FILE:random_diagonal>;DIALOGUE_PLATFORM=${platform};GTEST_TOTAL_SHARDS=2;GTEST_SHARD_INDEX=${shard}")
  endforeach()
endfunction()
