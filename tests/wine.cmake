# Running this build's Windows programs under wine64, in a wine prefix of the
# build's own, which the build makes whole before any test, or any listing
# of a test program's tests, runs in it; with one wineserver kept running
# for the whole test run (the `wine` fixture), so that no run pays wine's
# start-up.
find_program(WINESERVER NAMES wineserver64 wineserver PATHS /usr/lib/wine)
set(wine_prefix "${CMAKE_BINARY_DIR}/wine-prefix")
set(wine_environment
  "WINEPREFIX=${wine_prefix}"
  "WINEDEBUG=-all"
  "WINEDLLOVERRIDES=mscoree,mshtml="  # no .NET or browser engine to install
  "WINE64=${CMAKE_CROSSCOMPILING_EMULATOR}"
  "WINESERVER=${WINESERVER}")

# What runs a program of this build: wine64 in that environment.
set(wine_launcher env ${wine_environment} ${CMAKE_CROSSCOMPILING_EMULATOR})

# Made again where wine changes, which would otherwise bring the prefix up
# to date at the first run that finds it older.
set(wine_prefix_made "${wine_prefix}/made-by-the-build")
add_custom_command(OUTPUT "${wine_prefix_made}"
  COMMAND env ${wine_environment}
    "${CMAKE_CURRENT_SOURCE_DIR}/harness/wine_session.sh" make "${wine_prefix_made}"
  DEPENDS "${CMAKE_CROSSCOMPILING_EMULATOR}"
  COMMENT "Making the wine prefix of the tests" VERBATIM)
add_custom_target(wine_prefix ALL DEPENDS "${wine_prefix_made}")

add_test(NAME windows.wine_start
  COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/harness/wine_session.sh" start)
add_test(NAME windows.wine_stop
  COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/harness/wine_session.sh" stop)
set_tests_properties(windows.wine_start PROPERTIES
  FIXTURES_SETUP wine TIMEOUT 300
  ENVIRONMENT "${wine_environment};PROGRAM=$<TARGET_FILE:random_diagonal>")
set_tests_properties(windows.wine_stop PROPERTIES
  FIXTURES_CLEANUP wine TIMEOUT 120 ENVIRONMENT "${wine_environment}")
