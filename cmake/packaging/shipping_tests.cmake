# The test of what a build ships, included by tests/, which adds the others
# beside it (a Windows build's .zip built twice to the same bytes:
# check_reproducible.cmake). The Debian package is built and checked by
# Debian's own tools instead (cmake/debian-packages.sh).

# Where the checks of what ships are: here, beside the packaging.
set(packaging_checks "${CMAKE_CURRENT_LIST_DIR}")

# Adds fortify_level_kept, the check that the builder's _FORTIFY_SOURCE is
# kept (check_fortify.cmake).
function(add_fortify_test)
  set_target_properties(lightest_woman PROPERTIES EXPORT_COMPILE_COMMANDS ON)
  add_test(NAME fortify_level_kept
    COMMAND "${CMAKE_COMMAND}" "-DBUILD_DIR=${CMAKE_BINARY_DIR}"
      "-DBUILD_TYPE=${CMAKE_BUILD_TYPE}" "-DCXX=${CMAKE_CXX_COMPILER}"
      "-DFLAGS=${CMAKE_CXX_FLAGS}"
      -P "${packaging_checks}/check_fortify.cmake")
  set_tests_properties(fortify_level_kept PROPERTIES TIMEOUT 120 LABELS build)
endfunction()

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
