#!/usr/bin/env bash
# What a flood costs the teacher: a class of two students whose program
# writes the same 15 MB on each stream on every run, without a newline
# (judge/tests/hostile/floods-both-streams.c), graded with --reveal full and
# --jobs 4. Prints the
# size of DIR without the build folders, of each student's files, and the
# judge's peak resident memory (GNU time's maximum resident set size).
# OPTIONS adds options of the judge's (OPTIONS='--output-limit 64': both
# streams read whole).
#   bash bench/class_flood.sh [JUDGE]     (from the source root, after a build)
set -euo pipefail
cd "$(dirname "$0")/.."
judge=${1:-$PWD/build/judge/tamrilo8-hw12k-judge}
flood=$PWD/build/judge/tests/programs/bin/floods-both-streams
[ -x "$judge" ] && [ -x "$flood" ] || { echo "build first (with -DGENREF_TESTS=ON)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/subs"
cp "$flood" "$work/subs/flood1"
cp "$flood" "$work/subs/flood2"
# shellcheck disable=SC2086
/usr/bin/time -f '%M' -o "$work/peak" "$judge" --seed 2026 --reveal full --jobs 4 ${OPTIONS:-} \
  --class "$work/subs" --out "$work/out" >"$work/log" 2>&1 || { cat "$work/log"; exit 1; }
tail -n 3 "$work/log" | cut -c 1-160
for s in flood1 flood2; do
  home=$work/out/students/$s
  [ -d "$home" ] || home=$work/out/$s  # the layout before DIR/students
  echo "$s: $(cd "$home" && find . -maxdepth 1 -type f -printf '%f %s B, ' | sed 's/, $//')"
done
echo "DIR without build folders: $(find "$work/out" -path '*/build' -prune -o -type f -printf '%s\n' |
  awk '{ s += $1 } END { printf "%.1f MB", s / 1048576 }')"
echo "peak resident memory: $(awk '{ printf "%.0f MB", $1 / 1024 }' "$work/peak")"
