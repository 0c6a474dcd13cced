# The programs link nothing they do not use: the C++ run-time's few pieces
# they need are linked in, and no library is loaded at start-up but the C
# library itself. Each flag is passed only where the linker takes it.
# Windows builds link everything statically already
# (cmake/toolchains/mingw-w64.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/taken_flags.cmake)
linker_flags_taken(lean_link_options
  -static-libstdc++ -static-libgcc -Wl,--as-needed)

function(lean_program target)
  if(NOT WIN32)
    target_link_options(${target} PRIVATE ${lean_link_options})
  endif()
endfunction()
