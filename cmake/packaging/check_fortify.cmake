# Checks that the level of _FORTIFY_SOURCE in force where the programs are
# compiled is the highest of those asked for, never lowered: the builder's
# (CXXFLAGS, given as FLAGS), the compiler's own (one that predefines it, as
# Ubuntu's g++ does), and ours, 2, where neither sets one. The level is the
# one the preprocessor ends with, read by running the build's own command
# for lightest_woman/main.cpp (compile_commands.json) with -dM -E. The
# builds cover the builder's cases: none (`default`), a higher level
# (`upstream`), a lower one (`linux-armhf`), and each Debian release's own.
#   cmake -DBUILD_DIR=... -DBUILD_TYPE=... -DCXX=... -DFLAGS=... -P check_fortify.cmake

# The build's command for lightest_woman/main.cpp.
file(READ "${BUILD_DIR}/compile_commands.json" commands)
string(JSON count LENGTH "${commands}")
math(EXPR last "${count} - 1")
foreach(index RANGE ${last})
  string(JSON file GET "${commands}" ${index} file)
  if(file MATCHES "lightest_woman/main\\.cpp$")
    string(JSON command GET "${commands}" ${index} command)
    string(JSON directory GET "${commands}" ${index} directory)
  endif()
endforeach()
if(NOT DEFINED command)
  message(FATAL_ERROR "no command of ${BUILD_DIR} compiles lightest_woman/main.cpp")
endif()

# The same command, with the macros in force written where the object
# would be (a copy of it, so that the build's own object stays).
separate_arguments(command UNIX_COMMAND "${command}")
list(FIND command -o at)
math(EXPR at "${at} + 1")
set(macros_file "${BUILD_DIR}/fortify-check.macros")
list(REMOVE_AT command ${at})
list(INSERT command ${at} "${macros_file}")
file(REMOVE "${macros_file}")
execute_process(COMMAND ${command} -dM -E WORKING_DIRECTORY "${directory}"
  ERROR_VARIABLE said RESULT_VARIABLE failed)
if(failed OR NOT EXISTS "${macros_file}")
  message(FATAL_ERROR "${command} -dM -E failed: ${said}")
endif()
file(STRINGS "${macros_file}" defined REGEX "^#define _FORTIFY_SOURCE ")
file(REMOVE "${macros_file}")
set(level none)
if(defined MATCHES "^#define _FORTIFY_SOURCE ([0-9]+)$")
  set(level "${CMAKE_MATCH_1}")
endif()

# The builder's level, the compiler's own where it predefines one when it
# optimizes, and so the level expected: the builder's where given (a level
# below the compiler's is the builder's choice), else the compiler's, else
# ours.
set(builder_level 0)
if(FLAGS MATCHES "-D_FORTIFY_SOURCE=([0-9]+)")
  set(builder_level "${CMAKE_MATCH_1}")
endif()
execute_process(COMMAND "${CXX}" -O2 -dM -E -x c++ /dev/null
  OUTPUT_VARIABLE predefined RESULT_VARIABLE failed)
set(compiler_level 0)
if(predefined MATCHES "#define _FORTIFY_SOURCE ([0-9]+)")
  set(compiler_level "${CMAKE_MATCH_1}")
endif()
if(builder_level GREATER 0)
  set(expected ${builder_level})
elseif(BUILD_TYPE STREQUAL "Debug")
  set(expected none)  # no optimizer: neither the compiler's nor ours
elseif(compiler_level GREATER 0)
  set(expected ${compiler_level})
else()
  set(expected 2)
endif()
if(NOT level STREQUAL expected)
  message(FATAL_ERROR "with CXXFLAGS '${FLAGS}' and a compiler whose own level is "
    "${compiler_level} (0: none), _FORTIFY_SOURCE is ${level}, not ${expected}")
endif()
message(STATUS "CXXFLAGS '${FLAGS}', the compiler's level ${compiler_level}: _FORTIFY_SOURCE ${level}")
