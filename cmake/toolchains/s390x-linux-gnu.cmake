# 64-bit IBM Z Linux, Debian's s390x, the one big-endian architecture that
# Debian releases on (package g++-s390x-linux-gnu).
set(linux_triplet s390x-linux-gnu)
set(linux_processor s390x)
set(native_processors "s390x")
set(qemu_program qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
