# The programs link nothing they do not use: the C++ run-time's few pieces
# they need are linked in, and no library is loaded at start-up but the C
# library itself. Each flag is passed only where the linker takes it (GNU
# ld and lld take them all; Apple's linker refuses --as-needed), so that any
# C++20 compiler and linker build the programs. Windows builds link
# everything statically already (cmake/toolchains/mingw-w64.cmake).
include(CheckLinkerFlag)
set(lean_link_options "")
foreach(flag -static-libstdc++ -static-libgcc -Wl,--as-needed)
  string(MAKE_C_IDENTIFIER "LINKER_TAKES${flag}" taken)
  check_linker_flag(CXX "${flag}" ${taken})
  if(${taken})
    list(APPEND lean_link_options ${flag})
  endif()
endforeach()

function(lean_program target)
  if(NOT WIN32)
    target_link_options(${target} PRIVATE ${lean_link_options})
  endif()
endfunction()
