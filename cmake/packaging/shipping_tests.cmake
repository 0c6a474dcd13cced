# The test of what a build ships, included by tests/, which adds the others
# beside it (a Windows build's .zip built twice to the same bytes:
# check_reproducible.cmake). The Debian package is built and checked by
# Debian's own tools instead (cmake/debian-packages.sh).

# Where the checks of what ships are: here, beside the packaging.
set(packaging_checks "${CMAKE_CURRENT_LIST_DIR}")

# Adds `name`, the check of what this build installs (and, on Windows,
# packs), with the platform's own -D settings in ARGN.
function(add_shipping_test name platform)
  add_test(NAME ${name}
    COMMAND "${CMAKE_COMMAND}" "-DBUILD_DIR=${CMAKE_BINARY_DIR}"
      -DPLATFORM=${platform} "-DVERSION=${PROJECT_VERSION}"
      "-DRELEASE_DATE=${release_date}" ${ARGN}
      -P "${packaging_checks}/check_shipping.cmake")
  set_tests_properties(${name} PROPERTIES TIMEOUT 300)
endfunction()
