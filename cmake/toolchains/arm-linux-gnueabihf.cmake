# 32-bit ARM Linux with hardware floating point, Debian's armhf, as on
# Raspberry Pi OS (package g++-arm-linux-gnueabihf).
set(linux_triplet arm-linux-gnueabihf)
set(linux_processor arm)
set(native_processors "armv7l|armv8l")
set(qemu_program qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
