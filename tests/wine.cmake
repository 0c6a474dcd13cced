# Running this build's Windows programs under wine64, in a wine prefix of the
# build's own, which the build makes whole before any test, or any listing
# of a test program's tests, runs in it; with one wineserver kept running
# for the whole test run (the `wine` fixture), so that no run pays wine's
# start-up.
find_program(WINESERVER NAMES wineserver64 wineserver PATHS /usr/lib/wine)
find_file(WINE_INF wine.inf PATHS /usr/share/wine NO_CMAKE_FIND_ROOT_PATH)
if(NOT WINESERVER OR NOT WINE_INF)
  message(FATAL_ERROR "wine64 is here, but not its wineserver or wine.inf: "
    "reinstall wine64 (sudo bash cmake/setup.sh)")
endif()
set(wine_prefix "${CMAKE_BINARY_DIR}/wine-prefix")
# How a program starts under wine (the toolchain's emulator), as one line
# of words.
list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " wine64)
set(wine_environment
  "WINEPREFIX=${wine_prefix}"
  # Wine's words in English (harness/wine_words.h), whatever the caller's
  # locale: each dialogue test's program sets its own.
  "LC_ALL=C.UTF-8"
  # Wine's errors, and only those, on standard error; but for those of
  # winediag and systray, which say only that there is no display: wine
  # starts its desktop process (explorer.exe) for the first program at a
  # console that needs it, and that process writes them to the console it
  # inherits, into the dialogue on screen.
  "WINEDEBUG=-all,err+all,err-winediag,err-systray"
  "WINEDLLOVERRIDES=mscoree,mshtml="  # no .NET or browser engine to install
  "WINE64=${wine64}"
  "WINESERVER=${WINESERVER}"
  "WINE_INF=${WINE_INF}")

# What runs a program of this build: wine64 in that environment.
set(wine_launcher env ${wine_environment} ${CMAKE_CROSSCOMPILING_EMULATOR})

# Looked at by every build, and made again where wine would otherwise bring
# it up to date at a test's run (after an upgrade of wine). Every target
# that a test runs under wine depends on it (unit_tests.cmake, windows.cmake).
add_custom_target(wine_prefix ALL
  COMMAND env ${wine_environment} "${CMAKE_CURRENT_SOURCE_DIR}/harness/wine_session.sh"
    make "${wine_prefix}-made-from"
  COMMENT "Making the wine prefix of the tests, where wine has changed" VERBATIM)

add_test(NAME windows.wine_start
  COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/harness/wine_session.sh" start)
add_test(NAME windows.wine_stop
  COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/harness/wine_session.sh" stop)
set_tests_properties(windows.wine_start PROPERTIES
  FIXTURES_SETUP wine TIMEOUT 300
  ENVIRONMENT "${wine_environment};PROGRAM=$<TARGET_FILE:random_diagonal>")
set_tests_properties(windows.wine_stop PROPERTIES
  FIXTURES_CLEANUP wine TIMEOUT 120 ENVIRONMENT "${wine_environment}")
