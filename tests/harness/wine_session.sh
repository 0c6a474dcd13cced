#!/bin/sh
# The wine prefix of a Windows build's tests, and the one wineserver that
# all their runs share, so that no run pays wine's start-up. WINEPREFIX,
# WINE64 (the command that starts a program under wine, its words split at
# spaces), WINESERVER and WINE_INF come from the environment.
#   wine_session.sh make STAMP  (every build) makes the prefix whole where
#                               wine would otherwise update it at a test's
#                               run; STAMP records the time of the wine.inf
#                               it was made from
#   wine_session.sh start       (the tests' first) ends any wineserver of the
#                               prefix (one left by a run cut short, or by
#                               the listing of a test program's tests),
#                               starts the one that the tests share, and
#                               runs PROGRAM, a program of the build, once
#                               under it, to show that wine can run it
#   wine_session.sh stop        (the tests' last) ends that wineserver, and
#                               fails where it had ended before: then it did
#                               not serve the tests to their end
# Each says why it fails, with what wine said.
set -eu

fail() {
  echo "wine_session: $*" >&2
  exit 1
}

server_pid_file="$WINEPREFIX-server.pid"
# What wine says, kept in files: the programs that wine starts beside the
# first of a session (services.exe, winedevice.exe, ...) inherit its
# descriptors and hold them as long as the session lasts, so a pipe would
# never end.
wine_log="$WINEPREFIX-wine.log"
server_log="$WINEPREFIX-server.log"

# Runs the command after $1 and $2, with a deadline of $2 seconds and the
# caller's standard input; where it fails, stops saying $1 and what wine
# said.
run_wine() {
  failure=$1 seconds=$2
  shift 2
  timeout -s KILL "$seconds" "$@" >/dev/null 2>"$wine_log" ||
    fail "$failure; wine said: $(cat "$wine_log")"
}

case "$1" in
  make)
    # Wine brings a prefix up to date at the first run that finds its
    # .update-timestamp other than wine.inf's time: after an upgrade of
    # wine, whatever the files' dates.
    inf_time=$(stat -c %Y "$WINE_INF")
    if [ "$(cat "$2" 2>/dev/null)" = "$inf_time" ] &&
       [ "$(tr -d '\r' 2>/dev/null <"$WINEPREFIX/.update-timestamp")" = "$inf_time" ]; then
      exit 0
    fi
    # Made anew: a prefix left half made by a build cut short is no base.
    timeout -s KILL 60 "$WINESERVER" -k >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX" "$2"
    mkdir -p "$WINEPREFIX"
    # A new prefix takes seconds; wine goes on setting it up after
    # wineboot returns, until its wineserver ends.
    # shellcheck disable=SC2086  # WINE64 is a command of several words
    run_wine "wine could not make the prefix $WINEPREFIX" 300 \
      $WINE64 wineboot --init </dev/null
    run_wine "wine did not finish making the prefix $WINEPREFIX" 300 \
      "$WINESERVER" -w </dev/null
    echo "$inf_time" >"$2"
    ;;
  start)
    # -k waits until the server it ends is gone; with none, it fails.
    timeout -s KILL 60 "$WINESERVER" -k >/dev/null 2>&1 || true
    rm -f "$server_pid_file"
    # Kept for good (-p) in the foreground (-f), so that its process id is
    # known at once; it keeps no pipe of the caller's.
    "$WINESERVER" -f -p </dev/null >/dev/null 2>"$server_log" &
    echo $! >"$server_pid_file"
    # shellcheck disable=SC2086  # WINE64 is a command of several words
    echo 0 | run_wine "wine64 cannot run $PROGRAM; a 32-bit program also needs
32-bit wine, qemu-i386 and its binfmt_misc handler: sudo bash cmake/setup.sh
sets them up" 60 $WINE64 "$PROGRAM"
    kill -0 "$(cat "$server_pid_file")" 2>/dev/null ||
      fail "the wineserver started for the tests ended at its start; it said: $(cat "$server_log")"
    ;;
  stop)
    # Had it ended, each program after it would have started a server of
    # its own, and one started as such a server ends may fail at start.
    server=$(cat "$server_pid_file" 2>/dev/null || echo none)
    rm -f "$server_pid_file"
    if ! kill -0 "$server" 2>/dev/null; then
      timeout -s KILL 60 "$WINESERVER" -k >/dev/null 2>&1 || true
      fail "the tests' wineserver ($server) did not serve them to their end:" \
        "it had ended; it said: $(cat "$server_log" 2>/dev/null)"
    fi
    timeout -s KILL 60 "$WINESERVER" -k >/dev/null 2>&1 || true
    ;;
  *)
    fail "no step '$1': make, start or stop"
    ;;
esac
