#!/usr/bin/env bash
# Cross-builds the program and its tests for arm64 (aarch64) with Debian's
# cross compiler and runs the whole suite under qemu-user.
# Installs the Debian packages it needs when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."

need=()
for pkg in cmake g++-aarch64-linux-gnu qemu-user libgtest-dev; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
if [ ${#need[@]} -gt 0 ]; then
  apt-get update -qq && apt-get install -y -qq "${need[@]}"
fi

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build-arm64 -DCMAKE_BUILD_TYPE=Release -DGENREF_TESTS=ON \
  -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
cmake --build build-arm64 -j "$jobs"
file build-arm64/tamrilo8-hw12k-genref
ctest --test-dir build-arm64 --output-on-failure -j "$jobs"
