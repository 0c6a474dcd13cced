# Builds the programs twice from SOURCE_DIR, in two folders and at two
# times, packs each build with cpack -G GENERATOR (DEB or ZIP), and checks
# that the two packages, and the programs as built, are the same to the
# byte, and that nothing in the package names a folder of this machine.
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

set(toolchain "")
if(TOOLCHAIN)
  set(toolchain "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}")
endif()
foreach(build one two)
  set(folder "${scratch}/${build}")
  run("configuring build ${build}" "${CMAKE_COMMAND}" -S "${SOURCE_DIR}"
    -B "${folder}" -G Ninja "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}"
    -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
    "-DCMAKE_CXX_COMPILER=${CXX}" ${toolchain})
  run("building ${build}" "${CMAKE_COMMAND}" --build "${folder}")
  run("packing ${build}" "${CPACK}" -G ${GENERATOR}
    --config "${folder}/CPackConfig.cmake" -B "${folder}/package")
  file(GLOB package "${folder}/package/*.deb" "${folder}/package/*.zip")
  if(NOT package)
    message(FATAL_ERROR "cpack made no package in ${folder}/package")
  endif()
  set(package_${build} "${package}")
  # The second build starts in another second: times must not show.
  execute_process(COMMAND "${CMAKE_COMMAND}" -E sleep 2)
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
