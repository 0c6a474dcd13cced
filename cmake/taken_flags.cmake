# Flags passed only where the compiler or linker takes them, so that any
# C++20 compiler and linker build the programs (Apple's linker refuses
# --as-needed, for one).
include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)

# Sets `result` to those of the flags in ARGN that the `tool` (COMPILER or
# LINKER) takes, each tried with those taken before it: the compiler takes
# -Werror=format-security only after -Wformat, say.
function(flags_taken result tool)
  set(taken_flags "")
  foreach(flag IN LISTS ARGN)
    string(MAKE_C_IDENTIFIER "${tool}_TAKES${flag}" taken)
    if(tool STREQUAL "COMPILER")
      list(JOIN taken_flags " " CMAKE_REQUIRED_FLAGS)
      check_cxx_compiler_flag("${flag}" ${taken})
    else()
      set(CMAKE_REQUIRED_LINK_OPTIONS ${taken_flags})
      check_linker_flag(CXX "${flag}" ${taken})
    endif()
    if(${taken})
      list(APPEND taken_flags "${flag}")
    endif()
  endforeach()
  set(${result} "${taken_flags}" PARENT_SCOPE)
endfunction()
