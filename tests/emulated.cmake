# The tests of a Linux build for another processor, run under qemu-user:
# its unit tests, and its programs through this machine's dialogue tests.
# (Its Debian package is cross-built and checked by
# cmake/debian-packages.sh.)
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  return()  # no qemu-user here: nothing can run
endif()

include(googletest_from_source.cmake)
set(unit_test_properties "")
include(unit_tests.cmake)

add_subdirectory(harness)  # what the dialogue tests preload into the programs

include(host_dialogues.cmake)
add_host_dialogue_tests(emulated.dialogues linux
  "STOP_AFTER_RESTORE=$<TARGET_FILE:stop_after_restore>")
