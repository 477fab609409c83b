#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja
cmake --build build -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen
# Users are not root: file modes and unreadable files only matter to a
# normal user, so as root the tests run as nobody when it can reach the tree.
runner=()
if [ "$(id -u)" = 0 ] && id nobody >/dev/null 2>&1 && command -v runuser >/dev/null; then
  if runuser -u nobody -- test -r CMakeLists.txt -a -x build/bin/platform_tests; then
    home=$(mktemp -d)
    chown nobody "$home"
    chown -R nobody build
    runner=(runuser -u nobody -- env HOME="$home" PATH="$PATH" QT_QPA_PLATFORM=offscreen)
  else
    echo "note: nobody cannot reach $(pwd); the tests run as root"
  fi
fi
set +e
"${runner[@]}" ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 300 2>&1 | tee build/ctest.log
status=${PIPESTATUS[0]}
set -e
# ctest prints label times and skipped tests after its summary; end on the summary.
grep -E '^[0-9]+% tests passed' build/ctest.log | tail -1
exit "$status"
