#!/bin/sh
# The wine prefix of a Windows build's tests, and the one wineserver that
# all their runs share, so that no run pays wine's start-up, and none starts
# while a server of its own is ending. WINEPREFIX, WINE64, WINESERVER and
# WINE_INF come from the environment.
#   wine_session.sh make STAMP    (every build) makes the prefix whole where
#                                 wine would otherwise update it at a
#                                 test's run, and waits until wine has
#                                 finished with it; STAMP records the time
#                                 of the wine.inf it was made from
#   wine_session.sh start         (the tests' first) starts the wineserver
#                                 that the tests share, once any other of
#                                 the prefix has ended, and runs PROGRAM, a
#                                 program of the build, once, to show that
#                                 wine can run it at all
#   wine_session.sh stop          (the tests' last) ends that wineserver,
#                                 once it has seen that it served them all
# Each says why it fails, with what wine said.
set -eu

fail() {
  echo "wine_session: $*" >&2
  exit 1
}

# The process ids of the wineservers that serve the prefix now: each works
# in the prefix's folder as it starts, then in its own, named after the
# prefix's device and inode.
servers() {
  prefix=$(cd "$WINEPREFIX" && pwd -P)
  own=server-$(stat -c %D "$prefix")-$(printf %x "$(stat -c %i "$prefix")")
  for exe in /proc/[0-9]*/exe; do
    case $(readlink "$exe" 2>/dev/null) in */wineserver*) ;; *) continue ;; esac
    process=${exe%/exe}
    case $(readlink "$process/cwd" 2>/dev/null) in
      "$prefix" | */"$own") echo "${process#/proc/}" ;;
    esac
  done
}
session="$WINEPREFIX-server"  # the tests' wineserver's process id

# What wine says, kept in a file: the programs that wine starts beside the
# first of a session (services.exe, winedevice.exe, ...) inherit its
# descriptors and hold them as long as the session lasts, so a pipe would
# never end.
said="$WINEPREFIX-said"

# Runs wine's command, the words after the first two, with a deadline of
# $2 seconds and "$INPUT" as its input; fails with $1, and what wine said,
# where it does not succeed.
try() {
  what=$1 seconds=$2
  shift 2
  if ! echo "${INPUT-}" | timeout -s KILL "$seconds" "$@" >/dev/null 2>"$said"; then
    fail "$what; wine said: $(cat "$said")"
  fi
}

case "$1" in
  make)
    # Wine brings a prefix up to date at the first run that finds its
    # .update-timestamp other than wine.inf's time: after an upgrade of
    # wine, whatever the files' dates.
    made=$(stat -c %Y "$WINE_INF")
    if [ "$(cat "$2" 2>/dev/null)" = "$made" ] &&
       [ "$(tr -d '\r' 2>/dev/null <"$WINEPREFIX/.update-timestamp")" = "$made" ]; then
      exit 0
    fi
    # Made anew: a prefix left half made by a build cut short is no base.
    "$WINESERVER" -k >/dev/null 2>&1 || true
    timeout -s KILL 60 "$WINESERVER" -w || true
    rm -rf "$WINEPREFIX" "$2"
    mkdir -p "$WINEPREFIX"
    # A new prefix takes seconds; wine goes on setting it up after
    # wineboot returns, until its wineserver ends.
    try "wine could not make the prefix $WINEPREFIX" 300 "$WINE64" wineboot --init
    try "wine did not finish making the prefix $WINEPREFIX" 300 "$WINESERVER" -w
    echo "$made" >"$2"
    ;;
  start)
    # Listing a test program's tests ran it under wine just before, and
    # its server ends on its own a few seconds after. Until then no other
    # can start, so it is waited for.
    try "the wineserver already running in $WINEPREFIX did not end" 60 \
      "$WINESERVER" -w
    # It lives on, so it keeps no pipe of the caller: a server that a
    # test's program started would hand its pipes to wine's own programs.
    if ! "$WINESERVER" -p </dev/null >/dev/null 2>&1; then
      fail "wineserver -p could not start a server in $WINEPREFIX, where" \
        "something else started one meanwhile"
    fi
    server=$(servers)
    case $server in
      "" | *[!0-9]*) fail "no one wineserver serves $WINEPREFIX after" \
        "wineserver -p, but: ${server:-none}" ;;
    esac
    echo "$server" >"$session"
    INPUT=0 try "wine64 cannot run $PROGRAM; a 32-bit program also needs
32-bit wine, qemu-i386 and its binfmt_misc handler: sudo bash cmake/setup.sh
sets them up" 60 "$WINE64" "$PROGRAM"
    ;;
  stop)
    # Had it ended, each program after it would have started a server of
    # its own, and one started as such a server ends may fail at start.
    started=$(cat "$session" 2>/dev/null || echo none)
    serving=$(servers)
    rm -f "$session"
    timeout -s KILL 60 "$WINESERVER" -k || true
    if [ "$serving" != "$started" ]; then
      fail "the tests' wineserver ($started) did not serve them to their" \
        "end: now ${serving:-none} serves $WINEPREFIX"
    fi
    ;;
esac
