#!/bin/sh
# Runs every fuzz target for a while with libFuzzer and prints one line per
# target: name, seconds, executions, and whether a fault was found.
# Usage: scripts/fuzz-all.sh [seconds-per-target] [work-folder]
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
secs=${1:-600}
work=${2:-/tmp/tarvelo-fuzz}
build="$here/build-fuzz-clang"

CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja \
    -DTARVELO_FUZZ=ON -DTARVELO_BUILD_GUI=OFF >/dev/null || exit 1
ninja -C "$build" fuzz_targets tquz >/dev/null || exit 1

targets=$(sed -n '/^set(TARVELO_FUZZ_TARGETS/,/)/p' "$here/fuzz/CMakeLists.txt" |
          sed '1d; s/)//' | tr -s ' \n' ' ')
for t in $targets; do
    mkdir -p "$work/$t/new" "$work/$t/faults"
    log="$work/$t/log.txt"
    "$build/fuzz/${t}_fuzz" -max_total_time="$secs" -rss_limit_mb=2048 \
        -max_len=65536 -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$work/$t/faults/" \
        "$work/$t/new" "$here/fuzz/corpus/$t" >"$log" 2>&1
    rc=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    faults=$(ls "$work/$t/faults" | wc -l)
    echo "$t ${secs}s ${runs:-?} executions, exit $rc, $faults fault file(s)"
done
