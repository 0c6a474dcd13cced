# Builds the programs twice from a copy of SOURCE_DIR, in two folders and at
# two times, packs each build with cpack -G GENERATOR (DEB or ZIP), and
# checks that the two packages, and the programs as built, are the same to
# the byte, and that nothing in the package names a folder of this machine.
# The copy is a git repository of one commit; another commit comes after
# both folders are configured and before they are packed, and a .deb must
# carry that later commit's time: a package's time is taken when it is made.
#   cmake -DSOURCE_DIR=... -DBUILD_DIR=... -DGENERATOR=... -DCPACK=...
#         -DCXX=... -DMAKE_PROGRAM=... [-DTOOLCHAIN=...]
#         -P check_reproducible.cmake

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
# `configured_time`; `packed_time` is the commit's after configuring.
set(configured_time 1700000000)  # 2023-11-14
set(packed_time 1700086400)      # a day later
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
commit(${configured_time})

set(toolchain "")
if(TOOLCHAIN)
  set(toolchain "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}")
endif()
foreach(build one two)
  set(folder "${scratch}/${build}")
  run("configuring build ${build}" "${CMAKE_COMMAND}" -S "${source}"
    -B "${folder}" -G Ninja "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}"
    -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
    "-DCMAKE_CXX_COMPILER=${CXX}" ${toolchain})
  run("building ${build}" "${CMAKE_COMMAND}" --build "${folder}")
  # The second build starts in another second: times must not show.
  execute_process(COMMAND "${CMAKE_COMMAND}" -E sleep 2)
endforeach()

commit(${packed_time})
foreach(build one two)
  set(folder "${scratch}/${build}")
  run("packing ${build}" "${CPACK}" -G ${GENERATOR}
    --config "${folder}/CPackConfig.cmake" -B "${folder}/package")
  file(GLOB package "${folder}/package/*.deb" "${folder}/package/*.zip")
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

# A .deb's files carry the time of the commit made after configuring.
if(GENERATOR STREQUAL "DEB")
  execute_process(COMMAND dpkg-deb --fsys-tarfile "${package_one}"
    OUTPUT_FILE "${scratch}/data.tar" RESULT_VARIABLE failed)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env TZ=UTC
      tar --list --verbose --full-time --file "${scratch}/data.tar"
    OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
  string(REGEX MATCHALL "[0-9]+-[0-9]+-[0-9]+ [0-9:]+" times "${listing}")
  list(REMOVE_DUPLICATES times)
  if(failed OR NOT times STREQUAL "2023-11-15 22:13:20")
    message(FATAL_ERROR "the .deb's files carry ${times}, not the time of "
      "the last commit when it was made (2023-11-15 22:13:20 UTC):\n${listing}")
  endif()
endif()

# What the package holds names no folder of the build or of the source.
set(unpacked "${scratch}/unpacked")
file(MAKE_DIRECTORY "${unpacked}")
if(GENERATOR STREQUAL "DEB")
  run("unpacking" dpkg-deb -x "${package_one}" "${unpacked}")
else()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E tar xf "${package_one}"
    WORKING_DIRECTORY "${unpacked}" RESULT_VARIABLE failed)
endif()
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
