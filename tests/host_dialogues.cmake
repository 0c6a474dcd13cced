# The dialogue tests of a build for another platform, run against this
# build's programs through its emulator (wine64, or qemu-user with its
# sysroot). The tests themselves run on this machine, so they are built for
# it, by this machine's compiler, in a build of their own: one for every
# build that runs them, `HOST_TESTS_DIR` (the presets share build/host; by
# default, host/ in this build's folder). Each build brings it up to date
# with the sources before its tests run, holding a lock while it does, so
# that builds side by side take turns (shared_build.cmake). All of them run,
# in two halves (GoogleTest's shards); those that need what the platform
# lacks skip themselves, saying so. The harness's own tests are left out:
# they test this machine, which the native builds test already.
set(HOST_TESTS_DIR "${CMAKE_BINARY_DIR}/host" CACHE PATH
  "The build of the dialogue tests for this machine, which drive this build's programs")

# Adds the tests `name`.0 and `name`.1, the two halves, for programs of
# `platform` ("windows" or "linux"), with the environment ARGN besides.
function(add_host_dialogue_tests name platform)
  set(arguments -G "${CMAKE_GENERATOR}" -DCMAKE_BUILD_TYPE=Release
    "-DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER}")
  add_custom_target(host_dialogue_test ALL
    COMMAND "${CMAKE_COMMAND}" "-DSOURCE_DIR=${PROJECT_SOURCE_DIR}"
      "-DBUILD_DIR=${HOST_TESTS_DIR}" -DTARGETS=dialogue_test
      "-DARGUMENTS=${arguments}"
      -P "${CMAKE_CURRENT_SOURCE_DIR}/shared_build.cmake"
    COMMENT "Bringing the dialogue tests for this machine up to date in ${HOST_TESTS_DIR}"
    USES_TERMINAL VERBATIM)
  list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " launcher)
  foreach(shard 0 1)
    add_test(NAME ${name}.${shard} COMMAND "${HOST_TESTS_DIR}/tests/dialogue_test"
      --gtest_filter=-harness.*)
    set_tests_properties(${name}.${shard} PROPERTIES TIMEOUT 600
      ENVIRONMENT "${ARGN};DIALOGUE_LAUNCHER=${launcher};LIGHTEST_WOMAN=$<TARGET_FILE:lightest_woman>;RANDOM_DIAGONAL=$<TARGET_FILE:random_diagonal>;DIALOGUE_PLATFORM=${platform};GTEST_TOTAL_SHARDS=2;GTEST_SHARD_INDEX=${shard}")
  endforeach()
endfunction()
