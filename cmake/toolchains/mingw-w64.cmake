# What both Windows toolchains share: Windows console programs cross-built
# with Debian's mingw-w64 compiler for `mingw_triplet` (its -posix variant),
# with the run-time linked statically, so that the .exe files need nothing
# but Windows itself. Their programs run under wine64 (package wine64), which
# hands a 32-bit program to 32-bit wine (package wine32:i386; see
# cmake/setup.sh for what that takes on a 64-bit host).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${mingw_triplet}-gcc-posix)  # GoogleTest asks for C too
set(CMAKE_CXX_COMPILER ${mingw_triplet}-g++-posix)
set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Every wine process is started with its address space laid out without
# randomization (setarch's ADDR_NO_RANDOMIZE, which its children inherit).
# Debian's wine64 has no preloader, the program that upstream's x86-64
# build starts first to reserve the addresses that Windows programs need
# (0x7ffe0000, the shared user data, among them) before anything else can
# take them. Its loader is fixed at 0x7d000000, and the kernel places a
# 64-bit program's heap anywhere in the 1 GiB above it: where the heap
# starts in the few hundred KiB below 0x7ffe0000, it covers that address
# before wine maps it, and wine stops with "failed to map the shared user
# data: c0000018" (one start in 16,000 here). Where wine has no preloader by design, it
# turns the randomization off itself, the same way.
find_program(WINE64 NAMES wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
find_program(SETARCH setarch)
if(WINE64 AND SETARCH)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${SETARCH};--addr-no-randomize;${WINE64}")
endif()
set(CMAKE_RC_COMPILER ${mingw_triplet}-windres)
