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

include(host_dialogues.cmake)
add_host_dialogue_tests(windows.dialogues windows ${wine_environment})
set_tests_properties(windows.dialogues.0 windows.dialogues.1 PROPERTIES
  FIXTURES_REQUIRED wine)
