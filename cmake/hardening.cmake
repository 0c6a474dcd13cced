# Hardened and reproducible programs, as Debian builds every package: the
# programs read whatever a user or a script hands them.
#
# - Linux (and other ELF systems): every flag that the release's
#   dpkg-buildflags gives by default for the architecture built for (on
#   Debian 13: branch protection, BTI and PAC, on arm64; 64-bit time on
#   armhf), and besides what hardening=+all asks for: stack protector,
#   _FORTIFY_SOURCE (at dpkg-buildflags' level, else 2, unless the builder
#   or the compiler sets a level of its own), stack clash protection,
#   control-flow protection, PIE, and relocations made read-only with every
#   symbol bound at start-up (relro, now). Without dpkg-buildflags (not a
#   Debian system), the latter alone.
# - Windows: the stack protector, its support library linked statically
#   like the rest, and _FORTIFY_SOURCE; DYNAMIC_BASE, NX_COMPAT and, on
#   x64, HIGH_ENTROPY_VA, which mingw-w64's linker sets by default, are
#   asked for all the same.
# - Everywhere: no build or source path in what is built, and no time stamp
#   in a Windows program.
#
# Each flag is passed only where the compiler or linker takes it. The
# sanitizer and fuzzing builds (SANITIZE, AFL) bring instrumentation of
# their own and are left as they are.
include(CheckPIESupported)
include(${CMAKE_CURRENT_LIST_DIR}/taken_flags.cmake)

# Adds each compiler flag in ARGN that the compiler takes.
function(add_compile_flags_if_taken)
  flags_taken(flags COMPILER ${ARGN})
  add_compile_options(${flags})
endfunction()

# Adds each linker flag in ARGN that the linker takes.
function(add_link_flags_if_taken)
  flags_taken(flags LINKER ${ARGN})
  add_link_options(${flags})
endfunction()

# Sets `compile_result` and `link_result` to the flags that dpkg-buildflags
# gives by default for the Debian architecture built for (the toolchain's
# `debian_architecture`, else the machine's own), but for those the build
# sets its own way: the optimizer and debugging levels (the build type's),
# the folders mapped away (below) and _FORTIFY_SOURCE, whose level goes to
# `fortify_result`. Empty where there is no dpkg-buildflags.
function(debian_build_flags compile_result link_result fortify_result)
  set(${compile_result} "" PARENT_SCOPE)
  set(${link_result} "" PARENT_SCOPE)
  set(${fortify_result} "" PARENT_SCOPE)
  find_program(DPKG_BUILDFLAGS dpkg-buildflags)
  if(NOT DPKG_BUILDFLAGS)
    return()
  endif()
  set(compile "")
  set(link "")
  set(fortify "")
  set(architecture "")
  if(debian_architecture)
    set(architecture "DEB_HOST_ARCH=${debian_architecture}")
  endif()
  foreach(variable CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E env ${architecture}
        "${DPKG_BUILDFLAGS}" --get ${variable}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    foreach(flag IN LISTS flags)
      if(flag MATCHES "^-D_FORTIFY_SOURCE=([0-9]+)$")
        set(fortify ${CMAKE_MATCH_1})
      elseif(flag MATCHES "^-(O|g|ffile-prefix-map=|fdebug-prefix-map=)")
      elseif(variable STREQUAL "LDFLAGS")
        list(APPEND link ${flag})
      else()
        list(APPEND compile ${flag})
      endif()
    endforeach()
  endforeach()
  set(${compile_result} "${compile}" PARENT_SCOPE)
  set(${link_result} "${link}" PARENT_SCOPE)
  set(${fortify_result} "${fortify}" PARENT_SCOPE)
endfunction()

# No path of this machine's in the programs (nor in their debugging data);
# but for the coverage build, whose report must find the sources.
if(NOT COVERAGE)
  add_compile_flags_if_taken(
    "-ffile-prefix-map=${PROJECT_SOURCE_DIR}=."
    "-ffile-prefix-map=${PROJECT_BINARY_DIR}=.")
endif()

if(NOT SANITIZE AND NOT AFL)
  add_compile_flags_if_taken(-fstack-protector-strong)
  set(fortify_level 2)
  if(NOT WIN32)
    debian_build_flags(debian_compile_flags debian_link_flags debian_fortify)
    if(debian_fortify)
      set(fortify_level ${debian_fortify})
    endif()
    add_compile_flags_if_taken(${debian_compile_flags})
    add_link_flags_if_taken(${debian_link_flags})
  endif()
  # Glibc's and mingw-w64's checked string functions; they need the
  # optimizer, which every build but Debug has. Only where neither the
  # builder's flags nor the compiler set a level already: theirs may be
  # higher, and is never lowered.
  separate_arguments(builder_flags UNIX_COMMAND "${CMAKE_CXX_FLAGS}")
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} ${builder_flags} -O2 -dM -E
      -x c++ /dev/null
    OUTPUT_VARIABLE predefined ERROR_QUIET)
  if(NOT CMAKE_CXX_FLAGS MATCHES "_FORTIFY_SOURCE" AND
     NOT predefined MATCHES "#define _FORTIFY_SOURCE")
    add_compile_options(
      "$<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=${fortify_level}>")
  endif()
  if(WIN32)
    add_link_flags_if_taken(-fstack-protector-strong
      -Wl,--dynamicbase -Wl,--nxcompat -Wl,--high-entropy-va
      -Wl,--no-insert-timestamp)
  else()
    add_compile_flags_if_taken(-fstack-clash-protection -fcf-protection)
    add_link_flags_if_taken(-Wl,-z,relro -Wl,-z,now)
    check_pie_supported()
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  endif()
elseif(WIN32)
  add_link_flags_if_taken(-Wl,--no-insert-timestamp)
endif()
