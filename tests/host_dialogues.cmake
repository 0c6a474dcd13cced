# The dialogue tests of a build for another platform, run against this
# build's programs through its emulator (wine64, or qemu-user with its
# sysroot). The tests themselves run on this machine, so they are built for
# it, by this machine's compiler, in a build of their own inside this one
# (`host/` in the build folder): nothing outside this build is read or
# written, whatever its folder, and builds side by side share nothing. The
# build brings them up to date with the programs. All of them run, in two
# halves (GoogleTest's shards); those that need what the platform lacks
# skip themselves, saying so. The harness's own tests are left out: they
# test this machine, which the native builds test already.
include(ExternalProject)

# Adds the tests `name`.0 and `name`.1, the two halves, for programs of
# `platform` ("windows" or "linux"), with the environment ARGN besides.
function(add_host_dialogue_tests name platform)
  set(host_build "${CMAKE_BINARY_DIR}/host")
  ExternalProject_Add(host_dialogue_test
    SOURCE_DIR "${PROJECT_SOURCE_DIR}"
    BINARY_DIR "${host_build}"
    CMAKE_GENERATOR "${CMAKE_GENERATOR}"
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release
    BUILD_COMMAND "${CMAKE_COMMAND}" --build "${host_build}" --target dialogue_test
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    USES_TERMINAL_BUILD ON)
  list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " launcher)
  foreach(shard 0 1)
    add_test(NAME ${name}.${shard} COMMAND "${host_build}/tests/dialogue_test"
      --gtest_filter=-harness.*)
    set_tests_properties(${name}.${shard} PROPERTIES TIMEOUT 600
      ENVIRONMENT "${ARGN};DIALOGUE_LAUNCHER=${launcher};LIGHTEST_WOMAN=$<TARGET_FILE:lightest_woman>;RANDOM_DIAGONAL=$<TARGET_FILE:random_diagonal>;DIALOGUE_PLATFORM=${platform};GTEST_TOTAL_SHARDS=2;GTEST_SHARD_INDEX=${shard}")
  endforeach()
endfunction()
