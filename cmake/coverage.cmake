# The `coverage` build: every target compiled for gcov, and a `coverage`
# target that reports, with gcovr, which lines and branches of the programs
# and their console layer the tests ran: as HTML (coverage/index.html in the
# build folder, each file's lines marked) and as a text summary. It is for
# finding behaviour that no test runs, not a gate: no figure is required.
option(COVERAGE "Build for a coverage report of the tests (g++ and gcovr)" OFF)
if(NOT COVERAGE)
  return()
endif()

add_compile_options(--coverage)
add_link_options(--coverage)

find_program(GCOVR gcovr REQUIRED)
set(report_dir "${CMAKE_BINARY_DIR}/coverage")
set(production
  --filter "${PROJECT_SOURCE_DIR}/console/"
  --filter "${PROJECT_SOURCE_DIR}/lightest_woman/"
  --filter "${PROJECT_SOURCE_DIR}/random_diagonal/")
add_custom_target(coverage
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${report_dir}"
  COMMAND "${GCOVR}" --root "${PROJECT_SOURCE_DIR}"
    --object-directory "${CMAKE_BINARY_DIR}" ${production}
    --exclude-unreachable-branches --exclude-throw-branches
    --html-details "${report_dir}/index.html"
    --txt "${report_dir}/lines.txt"
    --print-summary
    "${CMAKE_BINARY_DIR}"  # where the counts are, and nowhere else
  COMMAND "${CMAKE_COMMAND}" -E cat "${report_dir}/lines.txt"
  COMMAND "${CMAKE_COMMAND}" -E echo "HTML report: ${report_dir}/index.html"
  WORKING_DIRECTORY "${CMAKE_BINARY_DIR}"
  COMMENT "Coverage of the tests last run"
  VERBATIM)
