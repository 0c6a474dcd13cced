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

find_program(WINE64 NAMES wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${WINE64}")
endif()
set(CMAKE_RC_COMPILER ${mingw_triplet}-windres)
