# Sourced by the bench scripts: the bench build folder, configured once with
# the GUI (the list and open benchmarks are Qt programs), and a median.
here=$(cd "$(dirname "${BASH_SOURCE[1]}")" && pwd)
repo=$(dirname "$here")
build=${TARVELO_BENCH_BUILD:-$repo/build-bench}

configure_bench_build() {
  if [[ ! -f $build/build.ninja ]] || ! grep -q '^TARVELO_BUILD_GUI:BOOL=ON' "$build/CMakeCache.txt"; then
    cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVELO_BUILD_GUI=ON >/dev/null
  fi
}

# The median of the numbers on standard input, one a line.
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
