# The programs link nothing they do not use (--as-needed). Each flag is
# passed only where the linker takes it.
#
# As Debian's packages do, they load the system's C++ run-time
# (libstdc++, libgcc_s) rather than carry a copy of their own, so that a
# security update of the system's library reaches them too; the .deb's
# dependencies say which. With STATIC_RUNTIME (the `programs` preset, for
# a build copied to another machine as it is), the few pieces of the C++
# run-time that they need are linked in instead, and nothing is loaded at
# start-up but the C library. Windows builds link everything statically
# (cmake/toolchains/mingw-w64.cmake): a bare Windows has no such run-time.
option(STATIC_RUNTIME "Link the C++ run-time into the programs" OFF)
include(${CMAKE_CURRENT_LIST_DIR}/taken_flags.cmake)
set(runtime_options "")
if(STATIC_RUNTIME)
  set(runtime_options -static-libstdc++ -static-libgcc)
endif()
flags_taken(lean_link_options LINKER ${runtime_options} -Wl,--as-needed)

function(lean_program target)
  if(NOT WIN32)
    target_link_options(${target} PRIVATE ${lean_link_options})
  endif()
endfunction()
