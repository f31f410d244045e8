#!/usr/bin/env bash
# Builds the program and its tests and runs the whole suite twice: the
# release build as shipped (g++), then a build with AddressSanitizer and
# UndefinedBehaviorSanitizer (clang++), where any report fails the run.
# Warnings are errors in both; first, every source must follow the
# formatter setting and the layout (scripts/check-layout.sh).
# Installs the Debian packages the tests need when they are missing
# (bubblewrap among them, so that the judge's tests run in its sandbox;
# chromium, which renders the judge's class page in its tests; Slurm and
# munge, for a one-node cluster that grades a class in its tests; mandoc
# and lintian, which check the manual pages and the Debian package). It
# runs apt-get, and most of the judge's tests need root: run it as root.
set -euo pipefail
cd "$(dirname "$0")/.."

need=()
for pkg in cmake g++ clang clang-format libclang-rt-14-dev libgtest-dev bubblewrap chromium \
  binutils file python3-yaml slurm-wlm munge mandoc lintian; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
if [ ${#need[@]} -gt 0 ]; then
  apt-get update -qq && apt-get install -y -qq "${need[@]}"
fi

jobs=$(nproc 2>/dev/null || echo 2)

echo "== the sources as the formatter setting has them"
bash scripts/format.sh --check

echo "== the layout: every source named in its folder's notes, no include upward"
bash scripts/check-layout.sh

echo "== release build"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DGENREF_TESTS=ON -DGENREF_WERROR=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== sanitizer build (address, undefined)"
CXX=clang++ cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGENREF_TESTS=ON -DGENREF_WERROR=ON \
  -DGENREF_SANITIZE=address,undefined
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

echo "== fuzz targets, bounded (libFuzzer, address, undefined)"
CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Release -DGENREF_FUZZ=ON \
  -DGENREF_SANITIZE=address,undefined -DGENREF_TESTS=OFF -DGENREF_JUDGE=OFF -DGENREF_WERROR=ON
cmake --build build-fuzz -j "$jobs"
ctest --test-dir build-fuzz --output-on-failure -j "$jobs"
