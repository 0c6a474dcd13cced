# Flags passed only where the compiler or linker takes them, so that any
# C++20 compiler and linker build the programs (Apple's linker refuses
# --as-needed, for one).
include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)

# Sets `result` to those of the compiler flags in ARGN that it takes.
function(compiler_flags_taken result)
  set(taken_flags "")
  foreach(flag IN LISTS ARGN)
    # Each with those taken before it: -Werror=format-security is taken
    # only after -Wformat, say.
    list(JOIN taken_flags " " CMAKE_REQUIRED_FLAGS)
    string(MAKE_C_IDENTIFIER "COMPILER_TAKES${flag}" taken)
    check_cxx_compiler_flag("${flag}" ${taken})
    if(${taken})
      list(APPEND taken_flags "${flag}")
    endif()
  endforeach()
  set(${result} "${taken_flags}" PARENT_SCOPE)
endfunction()

# Sets `result` to those of the linker flags in ARGN that it takes.
function(linker_flags_taken result)
  set(taken_flags "")
  foreach(flag IN LISTS ARGN)
    string(MAKE_C_IDENTIFIER "LINKER_TAKES${flag}" taken)
    check_linker_flag(CXX "${flag}" ${taken})
    if(${taken})
      list(APPEND taken_flags "${flag}")
    endif()
  endforeach()
  set(${result} "${taken_flags}" PARENT_SCOPE)
endfunction()
