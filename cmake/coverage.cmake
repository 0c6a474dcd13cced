# The `coverage` builds (this machine's, and 32-bit Windows' under wine): every
# target compiled for gcov, and a `coverage` target that reports, with
# gcovr, which lines and branches of the programs and their console layer
# the tests ran: as HTML (coverage/index.html in the build folder, each
# file's lines marked) and as text, lines and branches. Every branch must
# be taken both ways, or marked in the code with GCOVR_EXCL_BR_LINE and the
# reason why no test can take it: else the target fails, and the report's
# last column names the lines. Lines are reported, not required.
option(COVERAGE "Build for a coverage report of the tests (g++ or mingw-w64, and gcovr)" OFF)
if(NOT COVERAGE)
  return()
endif()

add_compile_options(--coverage)
add_link_options(--coverage)

# Each build starts the counts again: a program rebuilt since the counts
# were written would otherwise complain of them on standard error, and fail
# its test, and the report would mix runs of different code.
add_custom_target(coverage_counts_reset ALL
  COMMAND find "${CMAKE_BINARY_DIR}" -name "*.gcda" -not -path "*/wine-prefix/*" -delete
  COMMENT "Starting the coverage counts again" VERBATIM)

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
  COMMAND "${CMAKE_COMMAND}" -E cat "${report_dir}/lines.txt"
  COMMAND "${CMAKE_COMMAND}" -E echo "HTML report: ${report_dir}/index.html"
  COMMAND ${gcovr} --branches --txt --fail-under-branch 100 "${CMAKE_BINARY_DIR}"
  WORKING_DIRECTORY "${CMAKE_BINARY_DIR}"
  COMMENT "Coverage of the tests last run"
  VERBATIM)
