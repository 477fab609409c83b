#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds everything and runs every test; then
# builds the tests and the program with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-san and runs them again there.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja
cmake --build build -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen

# Users are not root: file modes and unreadable files only matter to a
# normal user, so as root the tests run as nobody when it can reach the tree.
runner_for() {
  local tree=$1
  runner=()
  if [ "$(id -u)" = 0 ] && id nobody >/dev/null 2>&1 && command -v runuser >/dev/null; then
    if runuser -u nobody -- test -r CMakeLists.txt -a -x "$tree/bin/platform_tests"; then
      home=$(mktemp -d)
      chown nobody "$home"
      chown -R nobody "$tree"
      runner=(runuser -u nobody -- env HOME="$home" PATH="$PATH" QT_QPA_PLATFORM=offscreen)
    else
      echo "note: nobody cannot reach $(pwd); the tests run as root"
    fi
  fi
}

# ctest prints label times and skipped tests after its summary; keep the summary.
summary_of() {
  grep -E '^[0-9]+% tests passed' "$1" | tail -1
}

runner_for build
set +e
"${runner[@]}" ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 300 2>&1 | tee build/ctest.log
status=${PIPESTATUS[0]}
set -e

# The sanitizer run: engine and gui tests and one start of the program on the
# demo packet; tests against peer programs are left to the normal run. Every
# finding stops its program. The gui programs turn leak checks off themselves.
cmake -S . -B build-san -G Ninja -DTARVELO_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1" -DCMAKE_C_FLAGS_DEBUG="-O0 -g1"
export ASAN_OPTIONS=halt_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
cmake --build build-san -j"$(nproc)" --target sanitizer_checks
runner_for build-san
set +e
"${runner[@]}" env ASAN_OPTIONS="$ASAN_OPTIONS" UBSAN_OPTIONS="$UBSAN_OPTIONS" \
  ctest --test-dir build-san --output-on-failure -j"$(nproc)" --timeout 600 -LE peers 2>&1 | tee build-san/ctest.log
san_status=${PIPESTATUS[0]}
set -e

echo "normal build:"
summary_of build/ctest.log
echo "sanitizer build (build-san):"
summary_of build-san/ctest.log
if [ "$status" != 0 ] || [ "$san_status" != 0 ]; then
  exit 1
fi
