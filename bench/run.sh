#!/usr/bin/env bash
# The benchmark: builds what it needs (the `default` preset), then measures
# both programs side by side with the floor of the pipe they write to, with
# their straightforward ports and with a C hello world, and prints a table of
# ratios and the targets they must meet:
#   bash bench/run.sh [runs]
# Times are the best of `runs` (11 by default) wall-clock runs whose output
# goes through a pipe to a reader; the programs compared in a row take turns
# within each round, so that the machine's drift weighs on all alike.
# Instructions a person and a value come from callgrind: the same on every
# processor, they show a gap that a slow pipe hides. The exit status is 1 if
# a target is missed.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-11}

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

# Wall time (microseconds) and peak memory (KiB) of one run of the rest of
# the line, with standard input from the file $1 and output into a pipe.
measure() { "$build/bench/measure" "$@"; }

# Best wall times of $repeat rounds; each round runs every command once, in
# turn. Each argument is "input-file program"; prints the bests in order.
repeat=$runs
best_times() {
  local -a best=()
  local r i micros
  for ((r = 0; r < repeat; r++)); do
    for ((i = 1; i <= $#; i++)); do
      # shellcheck disable=SC2086  # "input program": two words
      read -r micros _ < <(measure ${!i})
      if [[ -z ${best[i]:-} || $micros -lt ${best[i]} ]]; then
        best[i]=$micros
      fi
    done
  done
  echo "${best[@]}"
}

# Instructions that one run executes, as callgrind counts them, with
# standard input from $1.
instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "${@:2}" \
    <"$1" 2>&1 >/dev/null | awk '/Collected :/ { print $NF }'
}

# Rows of the table: what, ours, theirs, ratio, target, whether it is met.
rows=()
missed=0
# Adds a row; $6 is its target, an awk condition over `ratio` and `ours`.
row() {
  local met
  met=$(awk -v ours="$2" -v ratio="$4" \
    "BEGIN { ours += 0; ratio += 0; print (($6) ? \"yes\" : \"NO\") }")
  [[ $met == yes ]] || missed=1
  rows+=("| $1 | $2 | $3 | $4 | $5 | $met |")
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
ms() { awk -v us="$1" 'BEGIN { printf "%.1f", us / 1000 }'; }

# Races program $1 on input $2 against `cat` moving its own output, and
# against its straightforward port $3, which it must beat $5 times over.
# $4 names the run.
race() {
  local program=$build/$1 input=$2 port=$build/bench/$3 floor=$work/$1.out
  "$program" <"$input" >"$floor" || true
  local ours cat theirs
  read -r ours cat < <(best_times "$input $program" "$floor /bin/cat")
  row "$1, $4: time (ms)" "$(ms "$ours")" "$(ms "$cat") (cat)" \
    "$(ratio "$ours" "$cat")x" "<= 1.3x" "ratio <= 1.3"
  theirs=$(repeat=$(((runs + 2) / 3)) best_times "$input $port")
  row "$1, $4: against its port (ms)" "$(ms "$ours")" "$(ms "$theirs") (port)" \
    "$(ratio "$theirs" "$ours")x faster" ">= $5x" "ratio >= $5"
  local peak
  read -r _ peak < <(measure "$input" "$program")
  row "$1, $4: peak memory (KiB)" "$peak" "-" "-" "<= 4096" "ours <= 4096"
}

survey 1000000 "$work/million"
race lightest_woman "$work/million" baseline_lightest_woman \
  "1,000,000 people" 40
echo 10000000 >"$work/ten_million"
race random_diagonal "$work/ten_million" baseline_random_diagonal \
  "10,000,000 values" 5

# Start-up: the shortest whole runs, against a C hello world.
survey 5 "$work/five"
echo 0 >"$work/zero"
read -r ours_survey ours_diagonal hello < <(repeat=$((runs * 40)) best_times \
  "$work/five $build/lightest_woman" "$work/zero $build/random_diagonal" \
  "/dev/null $build/bench/hello")
row "lightest_woman start-up, 5 people (us)" "$ours_survey" "$hello (hello)" \
  "$(ratio "$ours_survey" "$hello")x" "<= 1.3x" "ratio <= 1.3"
row "random_diagonal start-up, size 0 (us)" "$ours_diagonal" "$hello (hello)" \
  "$(ratio "$ours_diagonal" "$hello")x" "<= 1.3x" "ratio <= 1.3"

# Instructions per person and per value: the difference between a large and
# a small run, so that start-up does not count.
survey 1000 "$work/thousand"
survey 101000 "$work/more"
small=$(instructions "$work/thousand" "$build/lightest_woman")
large=$(instructions "$work/more" "$build/lightest_woman")
row "lightest_woman instructions per person" "$(((large - small) / 100000))" \
  "-" "-" "<= 250" "ours <= 250"
echo 1000 >"$work/thousand_values"
echo 1001000 >"$work/more_values"
small=$(instructions "$work/thousand_values" "$build/random_diagonal")
large=$(instructions "$work/more_values" "$build/random_diagonal")
row "random_diagonal instructions per value" "$(((large - small) / 1000000))" \
  "-" "-" "<= 15" "ours <= 15"

echo "Benchmark of $(date -u +%Y-%m-%d) on $(nproc) cores, $(uname -m)," \
  "$(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo)"
echo
echo "| measure | ours | yardstick | ratio | target | met |"
echo "|---|---|---|---|---|---|"
printf '%s\n' "${rows[@]}"
exit "$missed"
