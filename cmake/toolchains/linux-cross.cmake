# What the Linux toolchains share: Linux programs built with Debian's
# cross compiler for `linux_triplet` (package g++-<triplet>), against its
# sysroot, /usr/<triplet>. On a machine of another architecture their
# programs, the tests' among them, run under qemu's user-mode emulation
# (`qemu_program`, package qemu-user) with that sysroot as the root of their
# libraries; nothing is registered with the kernel for it. On a machine of
# their own architecture (`native_processors`), the same compiler builds
# for the machine itself, and everything runs natively.
set(CMAKE_C_COMPILER ${linux_triplet}-gcc)  # GoogleTest asks for C too
set(CMAKE_CXX_COMPILER ${linux_triplet}-g++)
if(CMAKE_HOST_SYSTEM_PROCESSOR MATCHES "^(${native_processors})$")
  return()
endif()

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${linux_processor})
set(CMAKE_FIND_ROOT_PATH /usr/${linux_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
find_program(QEMU ${qemu_program} NO_CMAKE_FIND_ROOT_PATH)
if(QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${QEMU};-L;/usr/${linux_triplet}")
endif()
