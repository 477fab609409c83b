#!/usr/bin/env bash
# Unpacking a 100,000-message QWK packet: `tquz PACKET DIR -o`, as the reader
# starts it, against Info-ZIP's `unzip -o -qq` on the same zip in the same run.
#   bench/unpack.sh [--runs N] [--messages N]
# Each run unpacks into a new folder; removing the last one and sync are not
# timed, so neither program finds the other's writeback still going.
# Prints each run, then the medians and the ratio unzip / tquz.
set -euo pipefail

. "$(dirname "$0")/common.sh"

runs=7
messages=100000
while (($#)); do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --messages) messages=$2; shift 2 ;;
    *) echo "usage: bench/unpack.sh [--runs N] [--messages N]" >&2; exit 2 ;;
  esac
done

command -v unzip >/dev/null || { echo "unzip is missing (scripts/install-deps.sh)" >&2; exit 1; }
configure_bench_build
ninja -C "$build" tquz forge >/dev/null
data=$build/bench-data
mkdir -p "$data"
packet=$data/qwk-$messages.zip
if [[ ! -f $packet ]]; then
  "$build/bin/forge" --random "$messages" --kind qwk -o "$packet.part"
  mv "$packet.part" "$packet"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/tarvelo-unpack-XXXXXX")
trap 'rm -rf "$work"' EXIT

# Wall milliseconds, then user+system CPU milliseconds of one unpack into a new folder.
timed() {
  rm -rf "$work/out"
  sync
  local start end
  start=$EPOCHREALTIME
  /usr/bin/time -f '%U %S' -o "$work/cpu" "$@" >/dev/null
  end=$EPOCHREALTIME
  awk -v s="$start" -v e="$end" '{ printf "%.0f %.0f\n", (e - s) * 1000, ($1 + $2) * 1000 }' "$work/cpu"
}


echo "packet: $packet ($(du -m "$packet" | cut -f1) MB zip, $(unzip -Zt "$packet" | awk '{ print int($3 / 1048576) }') MB unpacked)"
printf '%-4s %10s %10s %10s %10s\n' run tquz_ms unzip_ms tquz_cpu unzip_cpu
: >"$work/rows"
# A first pair warms the page cache and is not counted.
timed "$build/bin/tquz" "$packet" "$work/out" -o >/dev/null
timed unzip -o -qq "$packet" -d "$work/out" >/dev/null
for ((i = 1; i <= runs; i++)); do
  read -r tquz_ms tquz_cpu < <(timed "$build/bin/tquz" "$packet" "$work/out" -o)
  read -r unzip_ms unzip_cpu < <(timed unzip -o -qq "$packet" -d "$work/out")
  printf '%-4s %10s %10s %10s %10s\n' "$i" "$tquz_ms" "$unzip_ms" "$tquz_cpu" "$unzip_cpu"
  echo "$tquz_ms $unzip_ms $tquz_cpu $unzip_cpu" >>"$work/rows"
done

tquz_med=$(cut -d' ' -f1 "$work/rows" | median)
unzip_med=$(cut -d' ' -f2 "$work/rows" | median)
tquz_cpu_med=$(cut -d' ' -f3 "$work/rows" | median)
unzip_cpu_med=$(cut -d' ' -f4 "$work/rows" | median)
ratio_med=$(awk '{ print $2 / $1 }' "$work/rows" | median)
printf '\n%-22s %10s %10s %10s %12s\n' benchmark tquz_ms unzip_ms ratio cpu_ratio
printf '%-22s %10s %10s %10.2f %12.2f\n' "unpack_qwk/$messages" "$tquz_med" "$unzip_med" \
  "$(awk -v t="$tquz_med" -v u="$unzip_med" 'BEGIN { print u / t }')" \
  "$(awk -v t="$tquz_cpu_med" -v u="$unzip_cpu_med" 'BEGIN { print u / t }')"
echo "(ratio: unzip's median wall time over tquz's; median of the per-run ratios: $ratio_med)"
if [[ -n ${TARVELO_BENCH_ROWS:-} ]]; then
  awk -v n="unpack_qwk/$messages" -v t="$tquz_med" -v u="$unzip_med" \
    'BEGIN { printf "%s %s %s %.2f 3 ms\n", n, t, u, u / t }' >>"$TARVELO_BENCH_ROWS"
fi
