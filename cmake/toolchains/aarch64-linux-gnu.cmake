# 64-bit ARM Linux, Debian's arm64 (package g++-aarch64-linux-gnu).
set(linux_triplet aarch64-linux-gnu)
set(linux_processor aarch64)
set(native_processors "aarch64|arm64")
set(qemu_program qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
