# The dialogue tests of a build for another platform: built for this
# machine, in a folder of this build's own with the machine's own compiler,
# and run against this build's programs through its emulator (wine64, or
# qemu-user with its sysroot). All of them, in two halves run side by side
# (GoogleTest's shards); those that need what the platform lacks skip
# themselves, saying so.
include(ExternalProject)
ExternalProject_Add(host_dialogue_test
  SOURCE_DIR "${PROJECT_SOURCE_DIR}"
  BINARY_DIR "${CMAKE_BINARY_DIR}/host"
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release
    -DWARNINGS_AS_ERRORS=${WARNINGS_AS_ERRORS}
  BUILD_COMMAND "${CMAKE_COMMAND}" --build <BINARY_DIR> --target dialogue_test
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  USES_TERMINAL_BUILD ON)
set(host_dialogue_test "${CMAKE_BINARY_DIR}/host/tests/dialogue_test")

# Adds the tests `name`.0 and `name`.1, the two halves, for programs of
# `platform` ("windows" or "linux"), with the environment ARGN besides.
function(add_host_dialogue_tests name platform)
  list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " launcher)
  foreach(shard 0 1)
    add_test(NAME ${name}.${shard} COMMAND "${host_dialogue_test}")
    set_tests_properties(${name}.${shard} PROPERTIES TIMEOUT 600
      ENVIRONMENT "${ARGN};DIALOGUE_LAUNCHER=${launcher};LIGHTEST_WOMAN=$<TARGET_FILE:lightest_woman>;RANDOM_DIAGONAL=$<TARGET_FILE:random_diagonal>;DIALOGUE_PLATFORM=${platform};GTEST_TOTAL_SHARDS=2;GTEST_SHARD_INDEX=${shard}")
  endforeach()
endfunction()
