# 32-bit ARM Linux with floating point in software, Debian's armel
# (package g++-arm-linux-gnueabi).
set(linux_triplet arm-linux-gnueabi)
set(linux_processor arm)
set(native_processors "armv5tel|armv6l")
set(qemu_program qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
