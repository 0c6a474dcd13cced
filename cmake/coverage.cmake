# The `coverage` builds (this machine's, and 32-bit Windows' under wine): every
# target compiled for gcov, and a `coverage` target that reports, with
# gcovr, which lines and branches of the programs and their console layer
# the tests ran: as HTML (coverage/index.html in the build folder, each
# file's lines marked) and as text, lines and branches. It is for finding
# behaviour that no test runs, not a gate: no figure is required.
option(COVERAGE "Build for a coverage report of the tests (g++ or mingw-w64, and gcovr)" OFF)
if(NOT COVERAGE)
  return()
endif()

add_compile_options(--coverage)
add_link_options(--coverage)

find_program(GCOVR gcovr REQUIRED)
# The gcov of the compiler, named as it is: g++-12's is gcov-12, and
# i686-w64-mingw32-g++-posix's is i686-w64-mingw32-gcov-posix. A Windows
# program under wine writes its counts where a Linux one does: wine's Z:
# drive is the root of this machine.
get_filename_component(compiler "${CMAKE_CXX_COMPILER}" NAME)
string(REPLACE "g++" "gcov" gcov_name "${compiler}")
find_program(GCOV "${gcov_name}" REQUIRED)
set(report_dir "${CMAKE_BINARY_DIR}/coverage")
set(production
  --filter "${PROJECT_SOURCE_DIR}/console/"
  --filter "${PROJECT_SOURCE_DIR}/lightest_woman/"
  --filter "${PROJECT_SOURCE_DIR}/random_diagonal/")
# The counts are looked for in the build folder; not in the benchmark's,
# which no test runs (its copies of the inline reads would count as never
# run), nor through the wine prefix, whose z: leads to the whole machine.
set(gcovr "${GCOVR}" --root "${PROJECT_SOURCE_DIR}" --gcov-executable "${GCOV}"
  --object-directory "${CMAKE_BINARY_DIR}" ${production}
  --exclude-directories "${CMAKE_BINARY_DIR}/bench"
  --exclude-directories "${CMAKE_BINARY_DIR}/wine-prefix"
  --exclude-unreachable-branches --exclude-throw-branches)
add_custom_target(coverage
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${report_dir}"
  COMMAND ${gcovr} --html-details "${report_dir}/index.html"
    --txt "${report_dir}/lines.txt" --print-summary
    "${CMAKE_BINARY_DIR}"  # where the counts are, and nowhere else
  COMMAND ${gcovr} --branches --txt "${report_dir}/branches.txt" "${CMAKE_BINARY_DIR}"
  COMMAND "${CMAKE_COMMAND}" -E cat "${report_dir}/lines.txt" "${report_dir}/branches.txt"
  COMMAND "${CMAKE_COMMAND}" -E echo "HTML report: ${report_dir}/index.html"
  WORKING_DIRECTORY "${CMAKE_BINARY_DIR}"
  COMMENT "Coverage of the tests last run"
  VERBATIM)
