# The tests of a Linux build for another processor, beside its unit tests
# (CMakeLists.txt): its programs go through this machine's dialogue tests
# under qemu-user.
include(host_dialogues.cmake)
add_host_dialogue_tests(emulated.dialogues linux)
