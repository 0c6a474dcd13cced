# Hardened and reproducible programs: the programs read whatever a user or
# a script hands them.
#
# - Linux (and other ELF systems): stack protector, _FORTIFY_SOURCE (at
#   level 2, unless the builder or the compiler sets a level of its own),
#   stack clash protection, control-flow protection (x86) or branch
#   protection (arm64), PIE, and relocations
#   made read-only with every symbol bound at start-up (relro, now).
#   Debian's package build brings the release's own flags for the
#   architecture (dpkg-buildflags, with hardening=+all: debian/rules), and
#   more where the release has them (branch protection on Debian 13's arm64,
#   64-bit time on its armhf); none of ours is added twice.
# - Windows: the stack protector, its support library linked statically
#   like the rest, and _FORTIFY_SOURCE; DYNAMIC_BASE, NX_COMPAT and, on
#   x64, HIGH_ENTROPY_VA, which mingw-w64's linker sets by default, are
#   asked for all the same.
# - Everywhere: no build or source path in what is built, and no time stamp
#   in a Windows program.
#
# Each flag is passed only where the compiler or linker takes it, and not
# where the builder's own flags (CXXFLAGS, LDFLAGS) hold it already. The
# sanitizer and fuzzing builds (SANITIZE, AFL) bring instrumentation of
# their own and are left as they are.
include(CheckPIESupported)
include(${CMAKE_CURRENT_LIST_DIR}/taken_flags.cmake)

# The flags of ARGN that the builder's `flags` do not hold already, into
# `result`.
function(flags_not_in result flags)
  separate_arguments(given UNIX_COMMAND "${flags}")
  set(${result} ${ARGN} PARENT_SCOPE)
  if(given)
    set(left ${ARGN})
    list(REMOVE_ITEM left ${given})
    set(${result} ${left} PARENT_SCOPE)
  endif()
endfunction()

# Adds each compiler flag in ARGN that the compiler takes.
function(add_compile_flags_if_taken)
  flags_not_in(wanted "${CMAKE_CXX_FLAGS}" ${ARGN})
  flags_taken(flags COMPILER ${wanted})
  add_compile_options(${flags})
endfunction()

# Adds each linker flag in ARGN that the linker takes.
function(add_link_flags_if_taken)
  flags_not_in(wanted "${CMAKE_EXE_LINKER_FLAGS}" ${ARGN})
  flags_taken(flags LINKER ${wanted})
  add_link_options(${flags})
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
      "$<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>")
  endif()
  if(WIN32)
    add_link_flags_if_taken(-fstack-protector-strong
      -Wl,--dynamicbase -Wl,--nxcompat -Wl,--high-entropy-va
      -Wl,--no-insert-timestamp)
  else()
    add_compile_flags_if_taken(-fstack-clash-protection -fcf-protection)
    # Branch protection (BTI and PAC) on arm64, as control-flow protection
    # on x86 (clang elsewhere takes the flag, and ignores it, warning).
    if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
      add_compile_flags_if_taken(-mbranch-protection=standard)
    endif()
    add_link_flags_if_taken(-Wl,-z,relro -Wl,-z,now)
    check_pie_supported()
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  endif()
elseif(WIN32)
  add_link_flags_if_taken(-Wl,--no-insert-timestamp)
endif()
