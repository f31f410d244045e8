#!/usr/bin/env bash
# One bounded fuzz run, as the test suite makes it: TARGET from the stored
# seed corpus CORPUS (a folder, or "-" for none) for RUNS executions from a
# fixed random seed, so that every run of the suite tries the same inputs;
# what it finds new is kept in a temporary folder only. A crash, a leak, a
# sanitizer report or an input that takes over a minute fails it.
#   bounded.sh TARGET CORPUS RUNS
set -euo pipefail
target=$1 corpus=$2 runs=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/new"
seeds=()
[ "$corpus" != - ] && seeds=("$corpus")
"$target" -runs="$runs" -seed=1 -max_len=4096 -timeout=60 -print_final_stats=1 \
  -artifact_prefix="$tmp/" "$tmp/new" "${seeds[@]}" >"$tmp/log" 2>&1 || {
  status=$?
  tail -n 60 "$tmp/log"
  for crash in "$tmp"/crash-* "$tmp"/leak-* "$tmp"/timeout-*; do
    [ -f "$crash" ] && { echo "== $crash"; od -c "$crash" | head -n 20; }
  done
  exit "$status"
}
grep -E '^(#[0-9]+ +DONE|stat::number_of_executed_units)' "$tmp/log"
