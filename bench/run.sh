#!/usr/bin/env bash
# The benchmark: builds what it needs (the `default` preset), then measures
# both programs side by side with their straightforward ports and a C hello
# world, and prints a table, with ratios and the targets they must meet:
#   bash bench/run.sh [runs]
# Times are the best of `runs` (7 by default) wall-clock runs whose output
# goes through a pipe; instruction counts come from callgrind, which does
# not drift with the machine's load. The exit status is 1 if a target is
# missed.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-7}

cmake --preset default >/dev/null
cmake --build --preset default --target lightest_woman random_diagonal \
  measure hello baseline_lightest_woman baseline_random_diagonal >/dev/null
build=build/default
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A complete survey of $1 people spread over the five days, into $2.
survey() {
  awk -v people="$1" 'BEGIN {
    for (i = 0; i < people; i++) {
      day = int(i * 5 / people); next_day = int((i + 1) * 5 / people)
      printf "Persona %d\n%s\n%d\n%d\n", i, (i % 2 ? "m" : "f"),
        40 + (i * 7919) % 80, (next_day != day || i == people - 1) ? 2 : 1
    }
  }' >"$2"
}

# Best wall time (microseconds) of $repeat runs of the rest of the line,
# with standard input from $input.
repeat=$runs
best_time() {
  local best=""
  for ((r = 0; r < repeat; r++)); do
    read -r micros _ < <("$build/bench/measure" "$input" "$@")
    if [[ -z $best || $micros -lt $best ]]; then best=$micros; fi
  done
  echo "$best"
}

# Peak resident memory (KiB) of one run, with standard input from $input.
peak_memory() {
  "$build/bench/measure" "$input" "$@" | cut -d' ' -f2
}

# Instructions that one run executes, as callgrind counts them.
instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" \
    <"$input" 2>&1 >/dev/null | awk '/Collected :/ { print $NF }'
}

# Rows of the table: what, ours, theirs, ratio, target, whether it is met.
rows=()
missed=0
# Adds a row; $6 is an awk condition over `ratio`, `ours` and `theirs`.
row() {
  local met
  met=$(awk -v ours="$2" -v theirs="$3" -v ratio="$4" \
    "BEGIN { ours += 0; theirs += 0; ratio += 0; print (($6) ? \"yes\" : \"NO\") }")
  [[ $met == yes ]] || missed=1
  rows+=("| $1 | $2 | $3 | $4 | $5 | $met |")
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", a / b }'; }

# Races program $1 against its baseline $2 on $input: a row labelled $3
# whose target is being $4 times faster.
race() {
  local ours theirs
  ours=$(best_time "$build/$1")
  theirs=$(best_time "$build/bench/$2")
  row "$3" "$((ours / 1000))" "$((theirs / 1000))" \
    "$(ratio "$theirs" "$ours")x faster" ">= $4x" "ratio >= $4"
}

# 1. lightest_woman, a million people, against its straightforward port.
survey 1000000 "$work/million"
input=$work/million
race lightest_woman baseline_lightest_woman \
  "lightest_woman, 1,000,000 people (ms)" 40

# 2. random_diagonal, ten million values, against printf for each.
echo 10000000 >"$work/ten_million"
input=$work/ten_million
race random_diagonal baseline_random_diagonal \
  "random_diagonal, 10,000,000 values (ms)" 5

# 3. Start-up: the shortest whole runs, against a C hello world.
survey 5 "$work/five"
echo 0 >"$work/zero"
repeat=$((runs * 40))
input=/dev/null
hello=$(best_time "$build/bench/hello")
input=$work/five
ours=$(best_time "$build/lightest_woman")
row "lightest_woman start-up, 5 people (us)" "$ours" "$hello (hello)" \
  "$(ratio "$ours" "$hello")x" "<= 1.3x" "ratio <= 1.3"
input=$work/zero
ours=$(best_time "$build/random_diagonal")
row "random_diagonal start-up, size 0 (us)" "$ours" "$hello (hello)" \
  "$(ratio "$ours" "$hello")x" "<= 1.3x" "ratio <= 1.3"

# 4. Peak memory.
survey 10 "$work/ten"
input=$work/ten
small=$(peak_memory "$build/lightest_woman")
input=$work/million
large=$(peak_memory "$build/lightest_woman")
# The same at both sizes but for the buffers (64 KiB in, 256 KiB out) that
# a long run fills and a short one only touches.
row "lightest_woman peak memory, 1,000,000 / 10 people (KiB)" "$large" \
  "$small (10 people)" "+$((large - small)) KiB" \
  "same but buffers (+384), < 8192" "ours <= theirs + 384 && ours < 8192"
input=$work/ten_million
peak=$(peak_memory "$build/random_diagonal")
row "random_diagonal peak memory, 10,000,000 values (KiB)" "$peak" \
  "-" "$(awk -v kib="$peak" 'BEGIN { printf "%.2f", kib * 1024 / 1e7 }') B/value" \
  "<= 4 B/value + 8 MiB" "ours <= 40000000 / 1024 + 8192"

# 5. Instructions per person and per value: the difference between a large
# and a small run, so that start-up does not count.
# Instructions that the program $1 executes per unit, from runs on the
# inputs $2 and $3, which differ by $4 units.
per_unit() {
  local program=$1 small large
  input=$2 small=$(instructions "$program")
  input=$3 large=$(instructions "$program")
  echo $(( (large - small) / $4 ))
}
survey 1000 "$work/thousand"
survey 101000 "$work/more"
per=$(per_unit "$build/lightest_woman" "$work/thousand" "$work/more" 100000)
row "lightest_woman instructions per person" "$per" "-" "-" "<= 400" \
  "ours <= 400"
echo 1000 >"$work/thousand_values"
echo 1001000 >"$work/more_values"
per=$(per_unit "$build/random_diagonal" "$work/thousand_values" \
  "$work/more_values" 1000000)
row "random_diagonal instructions per value" "$per" "-" "-" "<= 40" \
  "ours <= 40"

echo "Benchmark of $(date -u +%Y-%m-%d) on $(nproc) cores, $(uname -m)," \
  "$(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo)"
echo
echo "| measure | ours | baseline | ratio | target | met |"
echo "|---|---|---|---|---|---|"
printf '%s\n' "${rows[@]}"
exit "$missed"
