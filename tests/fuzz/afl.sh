#!/bin/sh
# Fuzzes one program through its standard input with AFL++ for a bounded
# time, then fails if any input crashed it or made it hang.
#   afl.sh <program> <seed folder> <findings folder> <seconds> [streams]
# Memory is limited to 256 MiB, so that nothing the input asks for can take
# the machine; a run is a hang after 5 seconds. With `streams`, the program
# may legitimately run longer (random_diagonal prints as many values as it
# is asked for, up to 2147483647): a run that AFL++ took for a hang is no
# hang when it writes its first megabyte within those 5 seconds.
set -eu
program=$1 seeds=$2 findings=$3 seconds=$4 streams=${5:-}

export AFL_NO_UI=1 AFL_SKIP_CPUFREQ=1 AFL_I_DONT_CARE_ABOUT_MISSING_CRASHES=1
export AFL_NO_AFFINITY=1
rm -rf "$findings"
mkdir -p "$(dirname "$findings")"
afl-fuzz -i "$seeds" -o "$findings" -V "$seconds" -m 256 -t 5000 \
  -- "$program" </dev/null >"$findings.log" 2>&1 || {
  tail -n 30 "$findings.log"
  exit 1
}

if [ "$streams" = streams ]; then
  for input in "$findings"/default/hangs/id:*; do
    [ -e "$input" ] || continue
    # shellcheck disable=SC2016  # expanded by that sh, from its arguments
    if timeout 5 sh -c '"$1" <"$2" | head -c 1000000 >/dev/null' sh \
      "$program" "$input"; then
      echo "streams its output, no hang: $(head -c 40 "$input")"
      rm "$input"
    fi
  done
fi

stats=$findings/default/fuzzer_stats
grep -E '^(execs_done|run_time|corpus_count|bitmap_cvg|saved_crashes|saved_hangs) ' "$stats"
found=$(find "$findings/default/crashes" "$findings/default/hangs" \
  -name 'id:*' | wc -l)
if [ "$found" -ne 0 ]; then
  echo "$found inputs crashed $program or made it hang:"
  find "$findings/default/crashes" "$findings/default/hangs" -name 'id:*'
  exit 1
fi
