# 32-bit PC Linux, Debian's i386 (package g++-i686-linux-gnu).
set(linux_triplet i686-linux-gnu)
set(linux_processor i686)
set(native_processors "i[3-6]86")
set(qemu_program qemu-i386)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
