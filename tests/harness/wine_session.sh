#!/bin/sh
# The wine prefix of a Windows build's tests, and the one wineserver that
# all their runs share, so that no run pays wine's start-up. WINEPREFIX,
# WINE64 and WINESERVER come from the environment.
#   wine_session.sh make STAMP    (the build) makes the prefix whole, and
#                                 waits until wine has finished with it;
#                                 then writes STAMP
#   wine_session.sh start         (the tests' first) keeps a wineserver
#                                 running, and runs PROGRAM, a program of
#                                 the build, once, to show that wine can
#                                 run it at all
#   wine_session.sh stop          (the tests' last) ends that wineserver
set -eu
case "$1" in
  make)
    # Made anew: a prefix left half made by a build cut short is no base.
    "$WINESERVER" -k >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX" "$2"
    mkdir -p "$WINEPREFIX"
    # A new prefix takes seconds; wine goes on setting it up after
    # wineboot returns, until its wineserver ends.
    if ! timeout -s KILL 300 "$WINE64" wineboot --init >/dev/null 2>&1 ||
       ! timeout -s KILL 300 "$WINESERVER" -w; then
      echo "wine_session: wine could not make the prefix $WINEPREFIX" >&2
      exit 1
    fi
    touch "$2"
    ;;
  start)
    # It lives on, so it keeps no pipe of the caller. One already serving
    # this prefix serves as well.
    "$WINESERVER" -p </dev/null >/dev/null 2>&1 || true
    if ! echo 0 | timeout -s KILL 60 "$WINE64" "$PROGRAM" >/dev/null 2>&1; then
      echo "wine64 cannot run $PROGRAM; a 32-bit program also needs" \
        "32-bit wine, qemu-i386 and its binfmt_misc handler:" \
        "sudo bash cmake/setup.sh sets them up" >&2
      exit 1
    fi
    ;;
  stop)
    timeout -s KILL 60 "$WINESERVER" -k || true
    ;;
esac
