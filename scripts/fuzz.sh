#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for the given seconds:
#   bash scripts/fuzz.sh [seconds-per-target] [target...]
# New inputs go to fuzz-out/<target>/ (not committed); crashes are written
# there as crash-* files and stop the run with a non-zero status.
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_solve fuzz_number fuzz_kernel)

command -v clang++ >/dev/null || { apt-get update -qq && apt-get install -y -qq clang libclang-rt-14-dev; }
CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Release -DGENREF_FUZZ=ON \
  -DGENREF_SANITIZE=address,undefined -DGENREF_TESTS=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)" >/dev/null

for t in "${targets[@]}"; do
  corpus=fuzz/corpus/${t#fuzz_}
  mkdir -p "fuzz-out/$t"
  [ -d "$corpus" ] || corpus=
  echo "== $t for ${secs}s"
  "build-fuzz/fuzz/$t" -max_total_time="$secs" -print_final_stats=1 -max_len=4096 \
    -artifact_prefix="fuzz-out/$t/" "fuzz-out/$t" $corpus 2>&1 |
    grep -E '^(#[0-9]+ +DONE|stat::number_of_executed_units|stat::peak_rss|==[0-9]+==ERROR|SUMMARY)|cov:' | tail -4
done
