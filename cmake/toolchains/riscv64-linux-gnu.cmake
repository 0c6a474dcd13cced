# 64-bit RISC-V Linux, Debian's riscv64 (package g++-riscv64-linux-gnu).
set(linux_triplet riscv64-linux-gnu)
set(linux_processor riscv64)
set(native_processors "riscv64")
set(qemu_program qemu-riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
