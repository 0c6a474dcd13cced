# The tests of a Linux build for another processor, run under qemu-user:
# its unit tests, and its programs through this machine's dialogue tests.
# (Its Debian package is cross-built and checked by
# cmake/debian-packages.sh.)
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  add_test_for_missing_runner(emulated.qemu qemu-user program)
  return()
endif()

include(googletest_from_source.cmake)
set(unit_test_properties "")
include(unit_tests.cmake)

add_subdirectory(harness)  # what the dialogue tests preload into the programs

# Where the processor's own C library keeps its ISO-8859-1 converter, which
# qemu finds on this machine only where that library is installed.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-multiarch
  OUTPUT_VARIABLE multiarch OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

# The builder's _FORTIFY_SOURCE kept (the `linux-armhf` preset's is below
# ours).
add_fortify_test()

# The tests' Spanish locales for the programs, in their processor's byte
# order, which their C library reads (s390x's is big-endian); the tests'
# own process reads those of its build, in this machine's.
include(spanish_locales.cmake)
set(programs_locales "${CMAKE_CURRENT_BINARY_DIR}/locales")
add_spanish_locales(programs_locales "${programs_locales}" "${CMAKE_CXX_BYTE_ORDER}")

include(host_dialogues.cmake)
add_host_dialogue_tests(emulated.dialogues linux
  "SYSTEM_FAULTS=$<TARGET_FILE:system_faults>"
  "LATIN1_CONVERTER=/usr/lib/${multiarch}/gconv/ISO8859-1.so"
  "DIALOGUE_LOCALES=${programs_locales}")

# On arm64, what the programs are made of carries branch protection (BTI
# and PAC), as Debian's own programs do; the programs too, where the C
# library's start files carry it (Debian 13's, not Debian 12's): a program
# carries it only where everything it is linked from does.
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=Scrt1.o
    OUTPUT_VARIABLE start_file OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  add_test(NAME branch_protection
    COMMAND "${CMAKE_COMMAND}" "-DREADELF=${CMAKE_READELF}" "-DSTART_FILE=${start_file}"
      "-DPROGRAMS=$<TARGET_FILE:lightest_woman>;$<TARGET_FILE:random_diagonal>"
      "-DOBJECTS=$<TARGET_OBJECTS:console>;$<TARGET_OBJECTS:lightest_woman>;$<TARGET_OBJECTS:random_diagonal>"
      -P "${CMAKE_CURRENT_SOURCE_DIR}/branch_protection.cmake")
  set_tests_properties(branch_protection PROPERTIES TIMEOUT 60 LABELS build)
endif()
