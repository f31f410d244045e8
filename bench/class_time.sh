#!/usr/bin/env bash
# The time to grade a class of 30 made from the judge's test solutions: 13
# correct (10 single C files, a folder with a Makefile, 2 executables), the
# 13 faulty ones, a C file that does not compile, a shell script with a
# syntax error, a file without the run bit and a correct Python script.
# With BUSY=N, N busy loops run meanwhile. Prints the gradebook and the time.
#   bash bench/class_time.sh [SEED]          (from the source root, after a build)
set -euo pipefail
cd "$(dirname "$0")/.."
seed=${1:-2026}
judge=$PWD/build/judge/tamrilo8-hw12k-judge
sol=$PWD/judge/tests/solutions
bin=$PWD/build/judge/tests/programs/bin
[ -x "$judge" ] && [ -x "$bin/correct" ] || { echo "build first (with -DGENREF_TESTS=ON)" >&2; exit 2; }
work=$(mktemp -d)
busy=()
trap 'kill "${busy[@]}" 2>/dev/null || true; rm -rf "$work"' EXIT
s=$work/subs
mkdir -p "$s"
for i in 01 02 03 04 05 06 07 08 09 10; do cp "$sol/correct.c" "$s/correct$i.c"; done
mkdir "$s/made" && cp "$sol/correct.c" "$s/made/main.c" &&
  printf 'matrix: main.c\n\tcc -O2 -o matrix main.c\n' > "$s/made/Makefile"
cp "$bin/correct" "$s/prebuilt1" && cp "$bin/correct" "$s/prebuilt2"
for f in "$sol"/*.c; do
  n=$(basename "$f" .c)
  [ "$n" = correct ] && continue
  # The one-switch faults include correct.c: put it in, as a student's one file.
  awk -v inc="$sol/correct.c" '/#include "correct.c"/ { while ((getline l < inc) > 0) print l; next } { print }' \
    "$f" > "$s/$n.c"
done
echo 'int main( { return 0; }' > "$s/broken.c"
printf '#!/bin/sh\nif then fi\n' > "$s/script.sh" && chmod +x "$s/script.sh"
cp "$bin/correct" "$s/norunbit" && chmod -x "$s/norunbit"
cp "$sol/correct.py" "$s/python.py"
for _ in $(seq "${BUSY:-0}"); do (while :; do :; done) & busy+=($!); done
start=$(date +%s.%N)
"$judge" --seed "$seed" --class "$s" --out "$work/graded" > "$work/log"
end=$(date +%s.%N)
python3 -c '
import csv, sys
for r in csv.DictReader(open(sys.argv[1])):
    print("%-28s %-13s %4s %5s s  %s" % (r["student"], r["status"], r["score"], r["seconds"], r["failed_groups"]))
' "$work/graded/gradebook.csv"
grep -o '[0-9]* submissions in [0-9.]* s' "$work/log" || true
awk "BEGIN { printf \"%.1f s in all (%s busy loops)\\n\", $end - $start, ${BUSY:-0} }"
