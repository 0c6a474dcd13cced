#!/bin/sh
# Starts or stops the one wineserver that all Windows runs of a test run
# share, so that no run pays wine's start-up. WINEPREFIX, WINE64 and
# WINESERVER come from the environment; PROGRAM names a program of the
# build, run once at the start to show that wine can run it at all.
set -eu
case "$1" in
  start)
    mkdir -p "$WINEPREFIX"
    # It lives on, so it keeps no pipe of the caller. One already serving
    # this prefix (from a run cut short) serves as well.
    "$WINESERVER" -p </dev/null >/dev/null 2>&1 || true
    # A new prefix takes seconds, and a run well under one.
    timeout -s KILL 120 "$WINE64" wineboot --init >/dev/null 2>&1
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
