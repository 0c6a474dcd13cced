# The tests of what a build ships, for Linux and Windows builds alike:
# `name_prefix`shipping, what `cmake --install` and cpack make, checked by
# check_shipping.cmake (with ARGN, the platform's own -D settings), and
# `name_prefix`reproducible, the same commit built twice to the same
# package and programs, byte for byte (check_reproducible.cmake).
# Included by tests/, which runs these checks, and the others beside them.

# Where the checks of what ships are: here, beside the packaging.
set(packaging_checks "${CMAKE_CURRENT_LIST_DIR}")

function(add_shipping_tests name_prefix platform generator)
  add_test(NAME ${name_prefix}shipping
    COMMAND "${CMAKE_COMMAND}" "-DBUILD_DIR=${CMAKE_BINARY_DIR}"
      -DPLATFORM=${platform} "-DCPACK=${CMAKE_CPACK_COMMAND}"
      "-DVERSION=${PROJECT_VERSION}" "-DRELEASE_DATE=${release_date}" ${ARGN}
      -P "${packaging_checks}/check_shipping.cmake")
  add_test(NAME ${name_prefix}reproducible
    COMMAND "${CMAKE_COMMAND}" "-DSOURCE_DIR=${PROJECT_SOURCE_DIR}"
      "-DBUILD_DIR=${CMAKE_BINARY_DIR}" -DGENERATOR=${generator}
      "-DCPACK=${CMAKE_CPACK_COMMAND}" "-DCXX=${CMAKE_CXX_COMPILER}"
      "-DMAKE_PROGRAM=${CMAKE_MAKE_PROGRAM}"
      "-DTOOLCHAIN=${CMAKE_TOOLCHAIN_FILE}"
      -P "${packaging_checks}/check_reproducible.cmake")
  set_tests_properties(${name_prefix}shipping ${name_prefix}reproducible
    PROPERTIES TIMEOUT 300)
endfunction()

# The architecture that a .deb of this build must be marked for.
if(debian_architecture)
  set(deb_architecture ${debian_architecture})
else()
  execute_process(COMMAND dpkg --print-architecture
    OUTPUT_VARIABLE deb_architecture OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
