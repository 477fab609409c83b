#!/usr/bin/env bash
# Builds and runs the benchmarks.
#   bench/run.sh [--smoke] [benchmark flags...]        timed run (ratios, memory)
#   bench/run.sh --callgrind [--smoke] [flags...]      instruction counts under
#                                                      valgrind: stable on a busy machine
# Forged packets are kept in BUILD/bench-data between runs.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
build=${TARVELO_BENCH_BUILD:-$repo/build-bench}

callgrind=0
args=()
for a in "$@"; do
  case "$a" in
    --callgrind) callgrind=1 ;;
    --smoke) args+=(--tarvelo_smoke) ;;
    *) args+=("$a") ;;
  esac
done

if [[ ! -f $build/build.ninja ]]; then
  cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVELO_BUILD_GUI=OFF
fi
ninja -C "$build" tarvelo_bench
bin=$build/bin/tarvelo_bench
data=$build/bench-data
mkdir -p "$data"

# Forging the packets natively first keeps valgrind to the measured work.
"$bin" --tarvelo_data="$data" --tarvelo_prepare "${args[@]}"

if [[ $callgrind == 0 ]]; then
  exec "$bin" --tarvelo_data="$data" "${args[@]}"
fi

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
