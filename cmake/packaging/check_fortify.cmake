# Checks that the level of _FORTIFY_SOURCE in force where the programs are
# compiled is the highest of those asked for, never lowered: the builder's
# (CXXFLAGS), the compiler's own (one that predefines it, as Ubuntu's g++
# does), and ours, 2, where neither sets one. The level is the one the
# preprocessor ends with, read by compiling lightest_woman/main.cpp with its
# own command and -dM -E.
#   cmake -DSOURCE_DIR=... -DBUILD_DIR=... -DCXX=... -P check_fortify.cmake
set(folder "${BUILD_DIR}/fortify-check")

# The level of _FORTIFY_SOURCE in force in lightest_woman/main.cpp, with
# the project configured with `flags` as the builder's CXXFLAGS; "none"
# where it is not defined.
function(level_in_force flags into)
  file(REMOVE_RECURSE "${folder}")
  execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${folder}"
      -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_COMPILER=${CXX}"
      "-DCMAKE_CXX_FLAGS=${flags}" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
      -DBUILD_TESTING=OFF
    OUTPUT_QUIET RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "configuring with CXXFLAGS '${flags}' failed")
  endif()
  file(READ "${folder}/compile_commands.json" commands)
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
    message(FATAL_ERROR "no command compiles lightest_woman/main.cpp: ${commands}")
  endif()
  # The same command, with the macros in force written where the object
  # would be.
  separate_arguments(command UNIX_COMMAND "${command}")
  execute_process(COMMAND ${command} -dM -E WORKING_DIRECTORY "${directory}"
    OUTPUT_VARIABLE macros ERROR_VARIABLE said RESULT_VARIABLE failed)
  list(FIND command -o at)
  math(EXPR at "${at} + 1")
  list(GET command ${at} output)
  if(failed OR NOT EXISTS "${directory}/${output}")
    message(FATAL_ERROR "${command} -dM -E failed: ${said}")
  endif()
  file(STRINGS "${directory}/${output}" defined REGEX "^#define _FORTIFY_SOURCE ")
  set(level none)
  if(defined MATCHES "^#define _FORTIFY_SOURCE ([0-9]+)$")
    set(level "${CMAKE_MATCH_1}")
  endif()
  set(${into} "${level}" PARENT_SCOPE)
endfunction()

# The compiler's own level, where it predefines one when it optimizes.
execute_process(COMMAND "${CXX}" -O2 -dM -E -x c++ /dev/null
  OUTPUT_VARIABLE predefined RESULT_VARIABLE failed)
set(compiler_level 0)
if(predefined MATCHES "#define _FORTIFY_SOURCE ([0-9]+)")
  set(compiler_level "${CMAKE_MATCH_1}")
endif()

# Each builder's CXXFLAGS, and the level expected with them: the highest.
set(cases "" "-D_FORTIFY_SOURCE=1" "-D_FORTIFY_SOURCE=3")
set(builder_levels 0 1 3)
foreach(flags builder_level IN ZIP_LISTS cases builder_levels)
  if(builder_level GREATER 0)
    set(expected ${builder_level})
  elseif(compiler_level GREATER 0)
    set(expected ${compiler_level})
  else()
    set(expected 2)
  endif()
  # A builder's level below the compiler's is the builder's choice.
  level_in_force("${flags}" level)
  if(NOT level STREQUAL expected)
    message(FATAL_ERROR "with CXXFLAGS '${flags}' and a compiler whose own level is "
      "${compiler_level} (0: none), _FORTIFY_SOURCE is ${level}, not ${expected}")
  endif()
  message(STATUS "CXXFLAGS '${flags}', the compiler's level ${compiler_level}: _FORTIFY_SOURCE ${level}")
endforeach()
file(REMOVE_RECURSE "${folder}")
