# The tests of a Windows build, 32-bit or 64-bit alike: its programs are
# checked to be console executables of the right word size, and what it
# ships; under wine64, where there is one, its unit tests run, and its
# programs go through this machine's dialogue tests.

if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(pe_format pei-i386)
else()
  set(pe_format pei-x86-64)
endif()
add_test(NAME windows.console_executables
  COMMAND "${CMAKE_COMMAND}"
    "-DOBJDUMP=${CMAKE_OBJDUMP}" "-DFORMAT=${pe_format}"
    "-DFILES=$<TARGET_FILE:lightest_woman>;$<TARGET_FILE:random_diagonal>"
    -P "${packaging_checks}/check_executables.cmake")
set_tests_properties(windows.console_executables PROPERTIES TIMEOUT 60)

# What `cmake --install` and `cpack -G ZIP` ship; and, in the 32-bit
# build, whose .zip is the one released, the same commit built twice to
# the same .zip and .exe files, byte for byte.
add_shipping_test(windows.shipping windows "-DCPACK=${CMAKE_CPACK_COMMAND}"
  "-DOBJDUMP=${CMAKE_OBJDUMP}" "-DHOLDER=${release_copyright}"
  "-DPACKAGE=${release_package}")
set_tests_properties(windows.shipping PROPERTIES LABELS build)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  add_test(NAME windows.reproducible
    COMMAND "${CMAKE_COMMAND}" "-DSOURCE_DIR=${PROJECT_SOURCE_DIR}"
      "-DBUILD_DIR=${CMAKE_BINARY_DIR}" "-DCPACK=${CMAKE_CPACK_COMMAND}"
      "-DCXX=${CMAKE_CXX_COMPILER}" "-DMAKE_PROGRAM=${CMAKE_MAKE_PROGRAM}"
      "-DTOOLCHAIN=${CMAKE_TOOLCHAIN_FILE}"
      -P "${packaging_checks}/check_reproducible.cmake")
  set_tests_properties(windows.reproducible PROPERTIES TIMEOUT 300 LABELS build)
endif()

if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  add_test_for_missing_runner(windows.wine64 wine64 "Windows program")
  return()
endif()

include(wine.cmake)
include(googletest_from_source.cmake)
set(unit_test_properties FIXTURES_REQUIRED wine)
include(unit_tests.cmake)

include(host_dialogues.cmake)
add_host_dialogue_tests(windows.dialogues windows ${wine_environment})
add_dependencies(host_dialogue_test wine_prefix)
set_property(TEST windows.dialogues.0 windows.dialogues.1 APPEND PROPERTY
  FIXTURES_REQUIRED wine)
