# The tests of a Linux build for another processor, run under qemu-user:
# its unit tests, and its programs through this machine's dialogue tests.
# (Its Debian package is cross-built and checked by
# cmake/debian-packages.sh.)
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  # No qemu-user here: nothing of this build can run, and the tests say so,
  # rather than pass having run none.
  add_test(NAME emulated.qemu COMMAND sh -c
    "echo 'qemu-user is not installed, so no program of this build can run: sudo bash cmake/setup.sh installs it' >&2; exit 1")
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

include(host_dialogues.cmake)
add_host_dialogue_tests(emulated.dialogues linux
  "STOP_AFTER_RESTORE=$<TARGET_FILE:stop_after_restore>"
  "LATIN1_CONVERTER=/usr/lib/${multiarch}/gconv/ISO8859-1.so")
