#!/usr/bin/env bash
# Builds and runs the benchmarks, then prints one table: each figure beside
# its reference measured in the same run, their ratio and the target.
#   bench/run.sh [--smoke] [benchmark flags...]    engine benchmarks, unpacking, lists
#   bench/run.sh --open [--runs N]                  also the whole open against MultiMail
#   bench/run.sh --callgrind [--smoke] [flags...]   instruction counts under valgrind
#                                                   (stable on a busy machine)
# Forged packets are kept in BUILD/bench-data between runs.
set -euo pipefail

. "$(dirname "$0")/common.sh"
export TARVELO_BENCH_BUILD=$build

callgrind=0
open=0
smoke=0
runs=5
args=()
while (($#)); do
  case "$1" in
    --callgrind) callgrind=1 ;;
    --open) open=1 ;;
    --runs) runs=$2; shift ;;
    --smoke) smoke=1; args+=(--tarvelo_smoke) ;;
    *) args+=("$1") ;;
  esac
  shift
done

# The list and open benchmarks are Qt programs: the bench build has the GUI.
configure_bench_build
ninja -C "$build" tarvelo_bench
bin=$build/bin/tarvelo_bench
data=$build/bench-data
mkdir -p "$data"

# Forging the packets natively first keeps valgrind to the measured work.
"$bin" --tarvelo_data="$data" --tarvelo_prepare "${args[@]}"

if [[ $callgrind == 1 ]]; then
  out=$(mktemp -d "${TMPDIR:-/tmp}/tarvelo-callgrind-XXXXXX")
  # Each timed part is zeroed before and dumped after under its own name; its
  # "summary" is the cost of that part ("totals" also holds costs carried over).
  valgrind --tool=callgrind --callgrind-out-file="$out/cg.%p" \
    "$bin" --tarvelo_data="$data" --tarvelo_iterations=1 --tarvelo_no_rss "${args[@]}" >"$out/bench.txt" 2>"$out/valgrind.txt" || {
    tail -20 "$out/valgrind.txt" >&2
    exit 1
  }
  printf '%-28s %16s %16s %8s\n' benchmark engine_instr reference_instr ratio
  for f in "$out"/cg.*.*; do
    awk '/^desc: Trigger: Client Request: / { name = $5 }
         /^summary: / { total = $2 }
         END { if (name != "") print name, total }' "$f"
  done | awk '{ split($1, p, "/"); key = p[1] "/" p[2]; v[key, p[3]] = $2; keys[key] = 1 }
              END { for (k in keys) printf "%-28s %16d %16d %8.2f\n", k, v[k, "engine"], v[k, "reference"],
                                              v[k, "reference"] ? v[k, "engine"] / v[k, "reference"] : 0 }' | sort
  echo "(dumps in $out)"
  exit 0
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/tarvelo-run-XXXXXX")
trap 'rm -rf "$work"' EXIT
rows=$work/rows
: >"$rows"
export TARVELO_BENCH_ROWS=$rows

"$bin" --tarvelo_data="$data" "${args[@]}" | tee "$work/engine.txt"

# Google Benchmark's console lines: NAME/manual_time TIME UNIT CPU UNIT ITERATIONS key=value...
# Counters may carry a k or M suffix; times are turned into milliseconds.
awk '
  function num(v) { if (v ~ /k$/) return substr(v, 1, length(v) - 1) * 1000
                    if (v ~ /M$/) return substr(v, 1, length(v) - 1) * 1000000
                    return v + 0 }
  function ms(v, unit) { return unit == "us" ? v / 1000 : unit == "ns" ? v / 1000000 : unit == "s" ? v * 1000 : v }
  $1 ~ /\/manual_time$/ {
    name = $1; sub(/\/manual_time$/, "", name)
    delete c
    for (i = 7; i <= NF; i++) { split($i, kv, "="); c[kv[1]] = num(kv[2]) }
    target = "-"
    if (name == "qwk_conversion/100000") target = "1.5"
    if (name ~ /^sort_subject\/(10000|50000)$/) target = "3"
    if (name ~ /^find_absent\/(10000|50000)$/) target = "2"
    if (name == "open_bluewave/50000") target = "2"
    printf "%s %.3f %.3f %.2f %s ms\n", name, ms($2, $3), c["ref_ms"], c["ratio"], target
    if ("peak_rss_kib" in c) peak[name] = c["peak_rss_kib"]
  }
  END {
    # Memory must not grow with the packet: the biggest conversion against the smallest.
    small = ""; big = ""
    for (n in peak) if (n ~ /^qwk_conversion\//) {
      split(n, p, "/")
      if (small == "" || p[2] + 0 < small + 0) small = p[2]
      if (big == "" || p[2] + 0 > big + 0) big = p[2]
    }
    if (small != "" && big != small)
      printf "conversion_peak_rss/%s %.0f %.0f %.2f 1.2 KiB\n", big,
             peak["qwk_conversion/" big], peak["qwk_conversion/" small],
             peak["qwk_conversion/" big] / peak["qwk_conversion/" small]
  }' "$work/engine.txt" >>"$rows"

if [[ $smoke == 0 ]]; then
  "$here/unpack.sh" --runs "$runs"
  "$here/lists.sh"
  if [[ $open == 1 ]]; then
    "$here/open.sh" --runs "$runs"
    # the same count of longer messages: a packet of the size boards send (MESSAGES.DAT about 240 MB)
    "$here/open.sh" --runs "$runs" --areas 6 --text-times 3
  fi
fi

echo
echo "Each figure beside its reference from the same run (ratio = figure / reference; unpack: unzip / tquz)"
printf '%-50s %10s %10s %7s %7s %5s\n' benchmark figure reference ratio target unit
awk '{ printf "%-50s %10s %10s %7s %7s %5s\n", $1, $2, $3, $4, $5, $6 }' "$rows"
