# Checks that the level of _FORTIFY_SOURCE that a builder asks for stays as
# it asked: the project configured with CXXFLAGS of -D_FORTIFY_SOURCE=3
# compiles the programs with that level alone, neither undefined nor set
# lower; configured without, it compiles them with level 2.
#   cmake -DSOURCE_DIR=... -DBUILD_DIR=... -DCXX=... -P check_fortify.cmake
set(folder "${BUILD_DIR}/fortify-check")

# The command that compiles lightest_woman/main.cpp, configured with
# `flags` as the builder's CXXFLAGS.
function(compile_command flags into)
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
  string(REGEX MATCH "\"command\": \"[^\"]*lightest_woman/main.cpp[^\"]*\""
    command "${commands}")
  set(${into} "${command}" PARENT_SCOPE)
endfunction()

compile_command("-D_FORTIFY_SOURCE=3" asked)
if(NOT asked MATCHES "-D_FORTIFY_SOURCE=3" OR asked MATCHES "_FORTIFY_SOURCE=2"
   OR asked MATCHES "-U_FORTIFY_SOURCE")
  message(FATAL_ERROR "the builder's level of _FORTIFY_SOURCE was changed: ${asked}")
endif()
compile_command("" ours)
if(NOT ours MATCHES "-D_FORTIFY_SOURCE=2")
  message(FATAL_ERROR "no _FORTIFY_SOURCE where nobody asked for one: ${ours}")
endif()
file(REMOVE_RECURSE "${folder}")
message(STATUS "the builder's _FORTIFY_SOURCE is kept; ours is 2 where none is asked for")
