# The tests of a Linux build for another processor, beside its unit tests
# (CMakeLists.txt): its .deb, marked for its architecture, as good as this
# machine's (lintian, hardening-check, built twice to the same bytes), and
# its programs through this machine's dialogue tests under qemu-user.
add_shipping_tests(emulated. linux DEB -DHARDENED=ON
  "-DARCHITECTURE=${deb_architecture}")

include(host_dialogues.cmake)
add_host_dialogue_tests(emulated.dialogues linux
  "STOP_AFTER_RESTORE=$<TARGET_FILE:stop_after_restore>")
