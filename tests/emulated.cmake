# The tests of a Linux build for another processor, run under qemu-user:
# its unit tests, its .deb, marked for its architecture, as good as this
# machine's (lintian, hardening-check, built twice to the same bytes), and
# its programs through this machine's dialogue tests.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  return()  # no qemu-user here: nothing can run
endif()

include(googletest_from_source.cmake)
set(unit_test_properties "")
include(unit_tests.cmake)

add_subdirectory(harness)  # what the dialogue tests preload into the programs

add_shipping_tests(emulated. linux DEB -DHARDENED=ON
  "-DARCHITECTURE=${deb_architecture}")

include(host_dialogues.cmake)
add_host_dialogue_tests(emulated.dialogues linux
  "STOP_AFTER_RESTORE=$<TARGET_FILE:stop_after_restore>")
