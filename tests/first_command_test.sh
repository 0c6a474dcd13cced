#!/bin/sh
# The README's first command, as a newcomer runs it: cmake/run.sh builds
# the `programs` preset in the project's build/programs and starts the
# program named, which then talks with its user; and what it built loads
# nothing at start-up but the C library (cmake/lean.cmake), so that it runs
# as it is on another machine with a C library.
#   first_command_test.sh PROJECT_DIR READELF
set -u
script=first_command_test
project=$1
readelf=$2
# shellcheck source=cmake/common.sh
. "$project/cmake/common.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# random_diagonal, asked for a matrix of 3: its question, then three values
# from 20 to 99, a "D1=" line each after a blank one; the question's ñ as
# the program writes it to a pipe (Windows-1252).
printf '3\n' | sh "$project/cmake/run.sh" random_diagonal >"$scratch/out" 2>"$scratch/err"
status=$?
[ "$status" -eq 0 ] || { cat "$scratch/err" >&2; fail "run.sh random_diagonal exited $status"; }
printf 'Ingrese tama\361o de la matriz:\n\nD1=NN\n\nD1=NN\n\nD1=NN' >"$scratch/expected"
sed 's/^D1=[2-9][0-9]$/D1=NN/' "$scratch/out" | cmp -s - "$scratch/expected" ||
  fail "run.sh random_diagonal wrote something else than its dialogue: $(od -c "$scratch/out" | head -n 8)"
say "run.sh random_diagonal: built the programs, asked, drew 3 values"

# The libraries each program names to the loader (readelf's words in the C
# locale).
for program in lightest_woman random_diagonal; do
  built=$project/build/programs/$program
  needed=$(LC_ALL=C "$readelf" -d "$built" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p') ||
    fail "$readelf cannot read $built"
  [ "$needed" = libc.so.6 ] ||
    fail "$program loads more than the C library at start-up: $(echo "$needed" | tr '\n' ' ')"
  say "$program: loads libc.so.6 alone"
done
