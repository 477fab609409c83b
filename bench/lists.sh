#!/usr/bin/env bash
# The Messages and Areas dialogs on the biggest lists: opening, Page Down and
# End, each up to the list painted (tarvelo_lists_bench, QtTest, offscreen).
#   bench/lists.sh [--median N]
# Prints QtTest's lines, then one line per figure: function/data milliseconds.
set -euo pipefail

. "$(dirname "$0")/common.sh"

median=7
while (($#)); do
  case "$1" in
    --median) median=$2; shift 2 ;;
    *) echo "usage: bench/lists.sh [--median N]" >&2; exit 2 ;;
  esac
done

configure_bench_build
ninja -C "$build" tarvelo_lists_bench >/dev/null
mkdir -p "$build/bench-data"
out=$(mktemp "${TMPDIR:-/tmp}/tarvelo-lists-XXXXXX")
trap 'rm -f "$out"' EXIT
QT_QPA_PLATFORM=offscreen "$build/bin/tarvelo_lists_bench" --tarvelo_data="$build/bench-data" \
  -median "$median" -o "$out",csv -o -,txt >/dev/null

# "function","data tag","WalltimeMilliseconds",ms per iteration,total,iterations
sed -n 's/^"\([^"]*\)","\([^"]*\)","WalltimeMilliseconds",\([^,]*\),.*/\1|\2|\3/p' "$out" |
  awk -F'|' '{ tag = $2; gsub(/[^A-Za-z0-9]+/, "_", tag); sub(/^_/, "", tag); sub(/_$/, "", tag)
               printf "%s/%s %s\n", $1, tag, $3 }' | tee "$out.rows"
if [[ -n ${TARVELO_BENCH_ROWS:-} ]]; then
  # No plain reference exists for a dialog: the target is no visible pause (100 ms).
  awk '{ printf "%s %s - - 100 ms\n", $1, $2 }' "$out.rows" >>"$TARVELO_BENCH_ROWS"
fi
rm -f "$out.rows"
