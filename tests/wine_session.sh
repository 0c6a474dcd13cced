#!/bin/sh
# Starts or stops the one wineserver that all Windows runs of a test run
# share, so that no run pays wine's start-up. WINEPREFIX, WINE64 and
# WINESERVER come from the environment.
set -eu
case "$1" in
  start)
    mkdir -p "$WINEPREFIX"
    # It lives on, so it keeps no pipe of the caller. One already serving
    # this prefix (from a run cut short) serves as well.
    "$WINESERVER" -p </dev/null >/dev/null 2>&1 || true
    "$WINE64" wineboot --init >/dev/null 2>&1
    ;;
  stop)
    "$WINESERVER" -k || true
    ;;
esac
