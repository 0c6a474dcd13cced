# Builds every configuration and runs all of its tests, then the static
# analysis, on a machine that cmake/setup.sh has set up (cmake/test.sh, the
# test command, does both):
#   cmake -P cmake/check.cmake
# Stops at the first configuration that fails.
#
# The Windows builds come after `default`: their dialogue tests are the
# `default` build's own, run against the Windows programs under wine64.
set(workflows default clang sanitize afl windows-x86 windows-x64)

get_filename_component(source_dir "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

# Runs a command in the source folder; stops everything if it fails.
function(run what)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${source_dir}"
    RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${what} failed")
  endif()
endfunction()

foreach(workflow IN LISTS workflows)
  message(STATUS "=== ${workflow}: configure, build, test")
  run(${workflow} "${CMAKE_COMMAND}" --workflow --preset ${workflow})
endforeach()

# The programs and their console layer, with the `clang` build's flags.
file(GLOB sources RELATIVE "${source_dir}"
  "${source_dir}/console/*.cpp" "${source_dir}/*/main.cpp")
message(STATUS "=== static analysis: clang-tidy and cppcheck")
run(clang-tidy clang-tidy --quiet -p build/clang ${sources})
run(cppcheck cppcheck --enable=warning,performance,portability,style
  --inline-suppr --error-exitcode=1 --std=c++20 --quiet -I console ${sources})
message(STATUS "=== every configuration built and passed its tests")
