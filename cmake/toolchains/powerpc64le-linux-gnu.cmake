# 64-bit little-endian POWER Linux, Debian's ppc64el (package
# g++-powerpc64le-linux-gnu).
set(linux_triplet powerpc64le-linux-gnu)
set(linux_processor ppc64le)
set(native_processors "ppc64le")
set(qemu_program qemu-ppc64le)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
