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

# Everything the dialogue tests check through pipes and files, and the
# console; not the Linux terminal.
set(windows_dialogues
  "lightest_woman/*"
  "both_programs.*"
  "random_diagonal.answers_each_size"
  "random_diagonal.draws_from_20_to_99_both_included"
  "random_diagonal.runs_in_the_same_second_draw_the_same_values"
  "random_diagonal.this_build_and_the_one_under_test_agree"
  "messages.*"
  "windows_console.*")
list(JOIN windows_dialogues ":" filter)
add_test(NAME windows.dialogues
  COMMAND "${host_dialogue_test}" "--gtest_filter=${filter}")
set_tests_properties(windows.dialogues PROPERTIES
  FIXTURES_REQUIRED wine TIMEOUT 600
  ENVIRONMENT "${wine_environment};DIALOGUE_LAUNCHER=${CMAKE_CROSSCOMPILING_EMULATOR};LIGHTEST_WOMAN=$<TARGET_FILE:lightest_woman>;RANDOM_DIAGONAL=$<TARGET_FILE:random_diagonal>;DIALOGUE_LINE_END=crlf")
