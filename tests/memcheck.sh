#!/bin/sh
# Runs a few whole dialogues under valgrind's memcheck: any invalid access,
# use of an undefined value or leak fails the test. Where valgrind is not
# installed (Debian builds it for some processors only), the test is
# skipped, saying so: status 77, CTest's SKIP_RETURN_CODE.
#   memcheck.sh <lightest_woman> <random_diagonal>
set -eu
lightest_woman=$1 random_diagonal=$2

if ! command -v valgrind >/dev/null; then
  echo "memcheck: skipped, no valgrind here (none is built for every processor)"
  exit 77
fi

# Runs the rest of the line under memcheck with standard input $1 (printf's
# %b escapes); the program's own status is expected to be $2.
check() {
  answers=$1 expected=$2
  shift 2
  status=0
  # A dialogue under memcheck takes seconds; one past a minute is stuck.
  printf '%b' "$answers" | timeout -s KILL 60 valgrind --quiet --error-exitcode=99 \
    --leak-check=full --errors-for-leak-kinds=all --track-origins=yes \
    "$@" >/dev/null 2>memcheck.log || status=$?
  if [ "$status" -ne "$expected" ]; then
    echo "memcheck of $* on '$answers': status $status, not $expected"
    cat memcheck.log
    exit 1
  fi
}

day='Nadie\nm\n70\n2\n'
check "Ana Maria\nf 50 1\nBea\nF\n40kg\nCris\nm\n60\n2\n$day$day$day$day" 0 "$lightest_woman"
check "Ana\nf\n5" 1 "$lightest_woman"
check "1000\n" 0 "$random_diagonal"
check "-3\n" 0 "$random_diagonal"
check "diez\n" 1 "$random_diagonal"
rm -f memcheck.log
echo "memcheck: five dialogues clean"
