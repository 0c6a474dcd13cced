# Builds every configuration and runs all of its tests:
#   cmake -P cmake/check.cmake
# Stops at the first configuration that fails.

# The Windows builds come last: their dialogue tests are the `default`
# build's own, run against the Windows programs under wine64.
set(workflows default clang sanitize windows-x86 windows-x64)

get_filename_component(source_dir "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
foreach(workflow IN LISTS workflows)
  message(STATUS "=== ${workflow}: configure, build, test")
  execute_process(
    COMMAND "${CMAKE_COMMAND}" --workflow --preset ${workflow}
    WORKING_DIRECTORY "${source_dir}"
    RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${workflow} failed")
  endif()
endforeach()
message(STATUS "=== every configuration built and passed its tests")
