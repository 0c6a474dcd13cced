# The programs link nothing they do not use: the C++ run-time's few pieces
# they need are linked in, and no library is loaded at start-up but the C
# library itself. (Windows builds link everything statically already.)
function(lean_program target)
  if(NOT WIN32)
    target_link_options(${target} PRIVATE
      -static-libstdc++ -static-libgcc -Wl,--as-needed)
  endif()
endfunction()
