# The tests of a Windows build, 32-bit or 64-bit alike, beside its unit
# tests (CMakeLists.txt): its programs are checked to be console executables
# of the right word size, and, under wine64, they go through this machine's
# dialogue tests.

if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(pe_format pei-i386)
else()
  set(pe_format pei-x86-64)
endif()
add_test(NAME windows.console_executables
  COMMAND "${CMAKE_COMMAND}"
    "-DOBJDUMP=${CMAKE_OBJDUMP}" "-DFORMAT=${pe_format}"
    "-DFILES=$<TARGET_FILE:lightest_woman>;$<TARGET_FILE:random_diagonal>"
    -P "${CMAKE_CURRENT_SOURCE_DIR}/check_executables.cmake")
set_tests_properties(windows.console_executables PROPERTIES TIMEOUT 60)

# What `cmake --install` and `cpack -G ZIP` ship.
add_test(NAME windows.shipping
  COMMAND "${CMAKE_COMMAND}" "-DBUILD_DIR=${CMAKE_BINARY_DIR}"
    -DPLATFORM=windows "-DCPACK=${CMAKE_CPACK_COMMAND}"
    "-DOBJDUMP=${CMAKE_OBJDUMP}" "-DVERSION=${PROJECT_VERSION}"
    "-DHOLDER=${holder}"
    -P "${CMAKE_CURRENT_SOURCE_DIR}/check_shipping.cmake")

# The same commit builds to the same .zip and .exe files, byte for byte.
add_test(NAME windows.reproducible
  COMMAND "${CMAKE_COMMAND}" "-DSOURCE_DIR=${PROJECT_SOURCE_DIR}"
    "-DBUILD_DIR=${CMAKE_BINARY_DIR}" -DGENERATOR=ZIP
    "-DCPACK=${CMAKE_CPACK_COMMAND}" "-DCXX=${CMAKE_CXX_COMPILER}"
    "-DMAKE_PROGRAM=${CMAKE_MAKE_PROGRAM}"
    "-DTOOLCHAIN=${CMAKE_TOOLCHAIN_FILE}"
    -P "${CMAKE_CURRENT_SOURCE_DIR}/check_reproducible.cmake")
set_tests_properties(windows.shipping windows.reproducible PROPERTIES
  TIMEOUT 300)

if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  return()
endif()

# The dialogue tests, built for this machine in a folder of this build's own
# with the machine's own compiler.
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

# All of them, in two halves run side by side (GoogleTest's shards). Those
# that need what only POSIX has skip themselves, saying so.
foreach(shard 0 1)
  add_test(NAME windows.dialogues.${shard} COMMAND "${host_dialogue_test}")
  set_tests_properties(windows.dialogues.${shard} PROPERTIES
    FIXTURES_REQUIRED wine TIMEOUT 600
    ENVIRONMENT "${wine_environment};DIALOGUE_LAUNCHER=${CMAKE_CROSSCOMPILING_EMULATOR};LIGHTEST_WOMAN=$<TARGET_FILE:lightest_woman>;RANDOM_DIAGONAL=$<TARGET_FILE:random_diagonal>;DIALOGUE_PLATFORM=windows;GTEST_TOTAL_SHARDS=2;GTEST_SHARD_INDEX=${shard}")
endforeach()
