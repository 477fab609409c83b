#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja
cmake --build build -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen
set +e
ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 300 2>&1 | tee build/ctest.log
status=${PIPESTATUS[0]}
set -e
# ctest prints label times and skipped tests after its summary; end on the summary.
grep -E '^[0-9]+% tests passed' build/ctest.log | tail -1
exit "$status"
