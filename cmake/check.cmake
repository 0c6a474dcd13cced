# Runs every workflow of CMakePresets.json in turn but those that it keeps
# out of the test command (each configures, builds and tests one preset;
# `coverage` reports besides), then the static analysis, and ends with a
# table of the seconds each took, on a machine that cmake/setup.sh has set
# up (cmake/test.sh, the test command, does both):
#   cmake -P cmake/check.cmake
# Or runs only the workflows named, without the analysis (for the `default`
# one, `setup.sh --native` is enough):
#   cmake -DPRESETS="default;sanitize" -P cmake/check.cmake
# Or those of a job of their own, outside the test command, which
# CMakePresets.json names in a workflow's vendor field ("job"):
#   cmake -DJOB=other-processors -P cmake/check.cmake
# Or only the static analysis, once the `sanitize` and `windows-x86`
# presets are configured (it takes their compile commands):
#   cmake -DANALYSIS_ONLY=ON -P cmake/check.cmake
# Stops at the first that fails.
get_filename_component(source_dir "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

# Runs a command in the source folder; stops everything if it fails.
function(run what)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${source_dir}"
    RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${what} failed")
  endif()
endfunction()

# Runs clang-tidy over `files` (a list, from the top), as the build in
# `build` compiles them, with the options ARGN besides, two files at a time
# (Debian's run-clang-tidy); leaves out of what it says the command of each
# run, its colours, and the count of the warnings it found in system headers
# and suppressed ("N warnings generated."), which is no finding; stops
# everything if it fails.
function(clang_tidy what build files)
  set(patterns "")
  foreach(file IN LISTS files)
    string(REPLACE "." "\\." file "${file}")
    list(APPEND patterns "^${source_dir}/${file}$")
  endforeach()
  execute_process(COMMAND run-clang-tidy -quiet -j 2 -p "${build}" ${ARGN}
      ${patterns}
    WORKING_DIRECTORY "${source_dir}" RESULT_VARIABLE failed
    OUTPUT_VARIABLE said ERROR_VARIABLE said)
  # Each file is one run, whose command starts a line (after a count and
  # the time, in Debian 13's).
  set(run_line "(^|\n)[^\n]*clang-tidy[^ \n]* [^\n]*-quiet [^\n]*")
  string(REGEX MATCHALL "${run_line}" runs "${said}")
  string(ASCII 27 escape)
  string(REGEX REPLACE "${escape}\\[[0-9;]*m" "" said "${said}")
  string(REGEX REPLACE "${run_line}" "\\1" said "${said}")
  string(REGEX REPLACE "[0-9]+ warnings? generated\\.\n" "" said "${said}")
  string(STRIP "${said}" said)
  if(NOT said STREQUAL "")
    message("${said}")
  endif()
  if(failed)
    message(FATAL_ERROR "${what} failed")
  endif()
  # A file that the build does not compile would be left out unsaid.
  list(LENGTH runs run_count)
  list(LENGTH files file_count)
  if(NOT run_count EQUAL file_count)
    message(FATAL_ERROR "${what}: ${run_count} of the ${file_count} files "
      "are in ${build}/compile_commands.json: ${files}")
  endif()
endfunction()

# The seconds since `since`, into `into`.
function(seconds_since since into)
  string(TIMESTAMP now "%s")
  math(EXPR seconds "${now} - ${since}")
  set(${into} ${seconds} PARENT_SCOPE)
endfunction()

# The workflows, as CMakePresets.json lists them, of the job JOB, or of
# the test command: those that its vendor field gives no job of their own;
# or those named.
file(READ "${source_dir}/CMakePresets.json" preset_file)
string(JSON count LENGTH "${preset_file}" workflowPresets)
math(EXPR last "${count} - 1")
set(presets "")
if(NOT DEFINED JOB)
  set(JOB "")
endif()
foreach(index RANGE ${last})
  string(JSON name GET "${preset_file}" workflowPresets ${index} name)
  set(workflow_${name} ${index})
  string(JSON job ERROR_VARIABLE no_job GET "${preset_file}"
    workflowPresets ${index} vendor spanish-console-dialogues job)
  if(no_job)
    set(job "")
  endif()
  if(NOT ANALYSIS_ONLY AND job STREQUAL JOB)
    list(APPEND presets ${name})
  endif()
endforeach()
if(DEFINED PRESETS)
  set(presets ${PRESETS})
elseif(NOT JOB STREQUAL "")
  if(presets STREQUAL "")
    message(FATAL_ERROR "CMakePresets.json has no workflow of the job ${JOB}")
  endif()
  set(PRESETS ${presets})  # those alone, without the analysis
endif()

# Each workflow's steps in turn, as `cmake --workflow` takes them, each
# step's seconds added to its kind's (configure, build, test), for the
# table at the end.
set(kinds configure build test)
set(table_rows "")
foreach(preset IN LISTS presets)
  message(STATUS "=== ${preset}")
  if(NOT DEFINED workflow_${preset})
    message(FATAL_ERROR "CMakePresets.json has no workflow ${preset}")
  endif()
  set(at workflowPresets ${workflow_${preset}} steps)
  string(JSON steps LENGTH "${preset_file}" ${at})
  math(EXPR last_step "${steps} - 1")
  foreach(kind IN LISTS kinds)
    set(${preset}_${kind} 0)
  endforeach()
  foreach(step RANGE ${last_step})
    string(JSON kind GET "${preset_file}" ${at} ${step} type)
    string(JSON name GET "${preset_file}" ${at} ${step} name)
    if(kind STREQUAL "configure")
      set(command "${CMAKE_COMMAND}" --preset ${name})
    elseif(kind STREQUAL "build")
      set(command "${CMAKE_COMMAND}" --build --preset ${name})
    else()
      set(command "${CMAKE_CTEST_COMMAND}" --preset ${name})
    endif()
    string(TIMESTAMP start "%s")
    run("${preset}'s ${kind} step (${name})" ${command})
    seconds_since(${start} seconds)
    math(EXPR ${preset}_${kind} "${${preset}_${kind}} + ${seconds}")
  endforeach()
  math(EXPR ${preset}_all "${${preset}_configure} + ${${preset}_build} + ${${preset}_test}")
  message(STATUS "=== ${preset}: ${${preset}_all} s")
  list(APPEND table_rows ${preset})
endforeach()

# `text` padded with spaces on the left to `width` characters, into
# `into`.
function(padded text width into)
  string(LENGTH "${text}" length)
  math(EXPR missing "${width} - ${length}")
  set(padding "")
  if(missing GREATER 0)
    string(REPEAT " " ${missing} padding)
  endif()
  set(${into} "${padding}${text}" PARENT_SCOPE)
endfunction()

# The table of what each workflow took, in seconds, and the sums.
function(print_table)
  foreach(kind IN LISTS kinds ITEMS all)
    set(sum_${kind} 0)
  endforeach()
  message(STATUS "=== seconds            configure     build      test       all")
  foreach(preset IN LISTS table_rows ITEMS "(all)")
    set(line "")
    foreach(kind IN LISTS kinds ITEMS all)
      if(preset STREQUAL "(all)")
        set(value ${sum_${kind}})
      else()
        set(value ${${preset}_${kind}})
        math(EXPR sum_${kind} "${sum_${kind}} + ${value}")
      endif()
      padded("${value}" 10 cell)
      string(APPEND line "${cell}")
    endforeach()
    string(LENGTH "${preset}" length)
    math(EXPR missing "20 - ${length}")
    string(REPEAT " " ${missing} padding)
    message(STATUS "=== ${preset}${padding}${line}")
  endforeach()
endfunction()
if(DEFINED PRESETS)
  print_table()
  message(STATUS "=== ${presets}: built and passed their tests")
  return()
endif()

# Static analysis of the programs and their console layer, each file with
# the flags of a build that compiles it: the `sanitize` build's (clang++)
# for this machine, the `windows-x86` build's for Windows, through clang-tidy's
# mingw-w64 target and that compiler's own C++ headers. cppcheck reads
# every file, whatever the platform.
message(STATUS "=== static analysis: clang-tidy, cppcheck and shellcheck")
string(TIMESTAMP start "%s")
file(GLOB sources RELATIVE "${source_dir}"
  "${source_dir}/console/*.cpp" "${source_dir}/*/main.cpp")
set(posix_sources ${sources})
list(FILTER posix_sources EXCLUDE REGEX "-win32\\.cpp$")
set(windows_sources ${sources})
list(FILTER windows_sources EXCLUDE REGEX "-posix\\.cpp$")
clang_tidy("clang-tidy (this machine)" build/sanitize "${posix_sources}")

file(READ "${source_dir}/build/windows-x86/compile_commands.json" commands)
string(JSON command GET "${commands}" 0 command)
separate_arguments(command UNIX_COMMAND "${command}")
list(GET command 0 mingw_compiler)
execute_process(COMMAND "${mingw_compiler}" -E -x c++ - -v
  INPUT_FILE /dev/null OUTPUT_QUIET ERROR_VARIABLE said)
string(REGEX MATCH "search starts here:\n(.*)\nEnd of search list" _ "${said}")
string(REGEX MATCHALL "[^ \n]*/include/c\\+\\+[^ \n]*" cxx_headers "${CMAKE_MATCH_1}")
set(windows_arguments -extra-arg=--target=i686-w64-mingw32)
foreach(headers IN LISTS cxx_headers)
  list(APPEND windows_arguments "-extra-arg=-isystem${headers}")
endforeach()
clang_tidy("clang-tidy (Windows)" build/windows-x86 "${windows_sources}"
  ${windows_arguments})

# Where cppcheck would limit its analysis of branches, it is asked to look
# at every one (cppcheck 2.11 and later; they stop at an information line
# otherwise).
execute_process(COMMAND cppcheck --help OUTPUT_VARIABLE cppcheck_help)
set(check_level "")
if(cppcheck_help MATCHES "--check-level=")
  set(check_level --check-level=exhaustive)
endif()
# The release's facts, which the build defines for --version, as strings
# of any value (a newer cppcheck, as Debian 13's, stops at a macro that it
# cannot see into); --force keeps every other configuration checked, as it
# is without -D.
run(cppcheck cppcheck --enable=warning,performance,portability,style
  ${check_level} --inline-suppr --error-exitcode=1 --std=c++20 --quiet
  --force -DRELEASE_PACKAGE=\"p\" -DRELEASE_VERSION=\"v\" -DRELEASE_COPYRIGHT=\"c\"
  -I console ${sources})

# Every shell script, held to shellcheck's every level down to style: a
# .sh file, or one that starts as a shell's script (#!), anywhere but in
# the builds. Run from the top, where the scripts' "source=" paths start.
file(GLOB top_level RELATIVE "${source_dir}" "${source_dir}/*" "${source_dir}/.ci")
list(REMOVE_ITEM top_level build .git)
set(scripts "")
foreach(entry IN LISTS top_level)
  if(IS_DIRECTORY "${source_dir}/${entry}")
    file(GLOB_RECURSE files RELATIVE "${source_dir}" "${source_dir}/${entry}/*")
  else()
    set(files "${entry}")
  endif()
  foreach(file IN LISTS files)
    file(READ "${source_dir}/${file}" start_of_file LIMIT 32)
    if(file MATCHES "\\.sh$" OR start_of_file MATCHES "^#!(/usr/bin/env |/bin/)(ba)?sh\n")
      list(APPEND scripts "${file}")
    endif()
  endforeach()
endforeach()
list(SORT scripts)
run(shellcheck shellcheck --severity=style --external-sources ${scripts})
list(LENGTH scripts count)
message(STATUS "shellcheck: ${count} scripts clean")
seconds_since(${start} analysis_test)
message(STATUS "=== static analysis: ${analysis_test} s")
if(table_rows)
  # The analysis in the table, as a test of its own.
  set(analysis_configure 0)
  set(analysis_build 0)
  set(analysis_all ${analysis_test})
  list(APPEND table_rows analysis)
  print_table()
  message(STATUS "=== every configuration built and passed its tests")
endif()
