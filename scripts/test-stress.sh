#!/usr/bin/env bash
# The release suite under stress, to show that no verdict depends on the
# machine's speed, its load or the tests beside it: three passes with
# `ctest -j $(nproc)`, one with a busy loop on every core, one with twice as
# many tests at once as cores. Prints each pass's counts and the names of
# what failed; exits 1 when any pass failed. Not run by CI (about five
# times the suite's time).
#   bash scripts/test-stress.sh [BUILD_DIR]   (default build/, made as scripts/test.sh makes it)
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cores=$(nproc 2>/dev/null || echo 2)
if [ ! -f "$build/CTestTestfile.cmake" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DGENREF_TESTS=ON -DGENREF_WERROR=ON || exit 2
fi
cmake --build "$build" -j "$cores" >/dev/null || exit 2

busy=()
stop_busy() {
  for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${busy[@]}"; do wait "$pid" 2>/dev/null; done
  busy=()
}
trap stop_busy EXIT

failed=0
# One pass: its name, then ctest's -j.
pass() {
  local name=$1 jobs=$2 log
  log=$(mktemp)
  local start=$SECONDS
  ctest --test-dir "$build" -j "$jobs" >"$log" 2>&1
  local status=$?
  local counts
  counts=$(grep -E 'tests passed, [0-9]+ tests failed out of' "$log" || echo "no summary")
  printf '%-28s %s (%d s)\n' "$name" "$counts" $((SECONDS - start))
  if [ "$status" != 0 ]; then
    failed=1
    sed -n '/The following tests FAILED:/,$p' "$log" | grep -E '^\s+[0-9]+ - ' || true
  fi
  rm -f "$log"
}

echo "stress: $cores cores ($(grep -m1 'model name' /proc/cpuinfo 2>/dev/null | cut -d: -f2- | sed 's/^ //'))"
for i in 1 2 3; do pass "pass $i, -j $cores" "$cores"; done
for _ in $(seq "$cores"); do
  (while :; do :; done) &
  busy+=($!)
done
pass "busy loop on every core" "$cores"
stop_busy
pass "-j $((2 * cores))" $((2 * cores))
exit "$failed"
