# The dialogue tests, built for this machine in a build of their own,
# `HOST_TESTS_DIR`, and run against this build's programs: those of a build
# for another platform through its emulator (wine64, or qemu-user with its
# sysroot), those of a sanitized or coverage build as they are. One build
# of them serves every build that names it (the presets share build/host);
# each brings it up to date with the sources before its tests run, holding
# a lock while it does, so that builds side by side take turns
# (shared_build.cmake). Included where HOST_TESTS_DIR is set; a build that
# leaves it unset (`upstream`, a distribution's) builds the dialogue tests
# itself (native.cmake), as the build in HOST_TESTS_DIR does.

if(NOT DEFINED HOST_TESTS_DIR)
  set(HOST_TESTS_DIR "${CMAKE_BINARY_DIR}/host")
endif()

# The target host_dialogue_test, which brings the shared build up to date,
# and `dialogue_test`, the program it makes.
add_custom_target(host_dialogue_test ALL
  COMMAND "${CMAKE_COMMAND}" "-DSOURCE_DIR=${PROJECT_SOURCE_DIR}"
    "-DBUILD_DIR=${HOST_TESTS_DIR}" -DTARGETS=dialogue_test
    "-DARGUMENTS=-G;${CMAKE_GENERATOR};-DCMAKE_BUILD_TYPE=Release;-DUNITY_TESTS=${UNITY_TESTS};-DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER}"
    -P "${CMAKE_CURRENT_SOURCE_DIR}/shared_build.cmake"
  COMMENT "Bringing the dialogue tests for this machine up to date in ${HOST_TESTS_DIR}"
  USES_TERMINAL VERBATIM)
add_executable(dialogue_test IMPORTED)
set_target_properties(dialogue_test PROPERTIES
  IMPORTED_LOCATION "${HOST_TESTS_DIR}/tests/dialogue_test")

# The environment that names this build's programs to the dialogue tests
# (harness/programs.h), for programs of `platform` ("windows" or "linux"),
# with the settings ARGN besides, into `into`.
function(host_dialogue_environment into platform)
  list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " launcher)
  set(${into} ${ARGN} "DIALOGUE_LAUNCHER=${launcher}"
    "LIGHTEST_WOMAN=$<TARGET_FILE:lightest_woman>"
    "RANDOM_DIAGONAL=$<TARGET_FILE:random_diagonal>"
    "DIALOGUE_PLATFORM=${platform}" PARENT_SCOPE)
endfunction()

# Adds the tests `name`.0 and `name`.1, the two halves of the dialogue tests
# (GoogleTest's shards), for the programs of a build for another platform,
# each run of which pays the emulator's start-up: `platform` and ARGN as
# for host_dialogue_environment. Those that need what the platform lacks
# skip themselves, saying so. The harness's own tests are left out: they
# test this machine, which the native builds test already.
function(add_host_dialogue_tests name platform)
  host_dialogue_environment(environment ${platform} ${ARGN})
  foreach(shard 0 1)
    add_test(NAME ${name}.${shard}
      COMMAND "${HOST_TESTS_DIR}/tests/dialogue_test" --gtest_filter=-harness.*)
    set_tests_properties(${name}.${shard} PROPERTIES TIMEOUT 600
      ENVIRONMENT "${environment};GTEST_TOTAL_SHARDS=2;GTEST_SHARD_INDEX=${shard}")
  endforeach()
endfunction()
