# Builds the Windows programs twice from a copy of SOURCE_DIR, in two
# folders and on two days (the second under faketime, a day on), packs
# each build with cpack -G ZIP, and checks
# that the two packages, and the programs as built, are the same to the
# byte, and that nothing in the package names a folder of this machine.
# The copy is a git repository of one commit, whose time the .zip's files
# carry.
#   cmake -DSOURCE_DIR=... -DBUILD_DIR=... -DCPACK=... -DCXX=...
#         -DMAKE_PROGRAM=... -DTOOLCHAIN=... -P check_reproducible.cmake

set(scratch "${BUILD_DIR}/reproducible-check")
file(REMOVE_RECURSE "${scratch}")

# Runs a command; stops the test with what it said if it fails.
function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed
    OUTPUT_VARIABLE said ERROR_VARIABLE said)
  if(failed)
    message(FATAL_ERROR "${what} failed:\n${said}")
  endif()
endfunction()

# The sources as they are, builds and git's records left out, committed at
# `commit_time`.
set(commit_time 1700000000)  # 2023-11-14
set(source "${scratch}/source")
file(COPY "${SOURCE_DIR}/" DESTINATION "${source}"
  PATTERN ".git" EXCLUDE PATTERN "build" EXCLUDE)
find_program(GIT git REQUIRED)
# Commits everything in the copy at `time`.
function(commit time)
  run("committing" "${CMAKE_COMMAND}" -E env
    "GIT_AUTHOR_DATE=@${time} +0000" "GIT_COMMITTER_DATE=@${time} +0000"
    GIT_AUTHOR_NAME=test GIT_AUTHOR_EMAIL=test@example.invalid
    GIT_COMMITTER_NAME=test GIT_COMMITTER_EMAIL=test@example.invalid
    "${GIT}" -C "${source}" commit --quiet --allow-empty --no-verify
    -m "at ${time}")
endfunction()
run("git init" "${GIT}" init --quiet "${source}")
run("git add" "${GIT}" -C "${source}" add -A)
commit(${commit_time})

set(toolchain "")
if(TOOLCHAIN)
  set(toolchain "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}")
endif()
# What runs each build and its packing: the second a day later, as
# faketime (libfaketime) shows the clock to it. Times must not show.
find_program(FAKETIME faketime REQUIRED)
set(clock_one "")
set(clock_two "${FAKETIME}" -f +1d)
foreach(build one two)
  set(folder "${scratch}/${build}")
  run("configuring build ${build}" ${clock_${build}} "${CMAKE_COMMAND}"
    -S "${source}" -B "${folder}" -G Ninja "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}"
    -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
    "-DCMAKE_CXX_COMPILER=${CXX}" ${toolchain})
  run("building ${build}" ${clock_${build}} "${CMAKE_COMMAND}" --build "${folder}")
endforeach()

foreach(build one two)
  set(folder "${scratch}/${build}")
  run("packing ${build}" ${clock_${build}} "${CPACK}" -G ZIP
    --config "${folder}/CPackConfig.cmake" -B "${folder}/package")
  file(GLOB package "${folder}/package/*.zip")
  if(NOT package)
    message(FATAL_ERROR "cpack made no package in ${folder}/package")
  endif()
  set(package_${build} "${package}")
endforeach()

run("comparing the packages" "${CMAKE_COMMAND}" -E compare_files
  "${package_one}" "${package_two}")
# The programs as built, too: a package may strip away what differs.
file(GLOB programs RELATIVE "${scratch}/one" "${scratch}/one/lightest_woman*"
  "${scratch}/one/random_diagonal*")
list(FILTER programs EXCLUDE REGEX "\\.rc$")
foreach(program IN LISTS programs)
  run("comparing ${program}" "${CMAKE_COMMAND}" -E compare_files
    "${scratch}/one/${program}" "${scratch}/two/${program}")
endforeach()

# What the package holds names no folder of the build or of the source.
set(unpacked "${scratch}/unpacked")
file(MAKE_DIRECTORY "${unpacked}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar xf "${package_one}"
  WORKING_DIRECTORY "${unpacked}" RESULT_VARIABLE failed)
file(GLOB_RECURSE shipped "${unpacked}/*")
foreach(folder "${scratch}" "${SOURCE_DIR}")
  string(HEX "${folder}" folder_bytes)
  foreach(file IN LISTS shipped)
    file(READ "${file}" bytes HEX)
    string(FIND "${bytes}" "${folder_bytes}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "${file} names the folder ${folder}")
    endif()
  endforeach()
endforeach()

list(TRANSFORM programs PREPEND "${scratch}/one/")
foreach(file "${package_one}" ${programs})
  get_filename_component(name "${file}" NAME)
  file(SHA256 "${file}" checksum)
  message(STATUS "built twice, the same to the byte: ${checksum}  ${name}")
endforeach()
file(REMOVE_RECURSE "${scratch}")
