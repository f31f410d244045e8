#!/usr/bin/env bash
# The judge's rate against the start-up floor: instances per second of the
# judge (its own count over the wall time of the whole process, the
# reference as the program under test, --no-corpus: the graded set and
# COUNT random instances, 20 COUNT/3 with more than 2 jobs) beside the rate
# at which JOBS loops of fork, exec /bin/true and wait start processes, on
# the same processors; median of RUNS runs of each, in turn.
#   bash bench/judge_floor.sh [RUNS] [COUNT] [JOBS ...]     (from the source root)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
count=${2:-3000}
shift $(( $# < 2 ? $# : 2 ))
jobs=("$@")
[ ${#jobs[@]} -gt 0 ] || jobs=(1 2 "$(nproc)")
judge=build/judge/tamrilo8-hw12k-judge
ref=build/tamrilo8-hw12k-genref
[ -x "$judge" ] && [ -x "$ref" ] || { echo "build first: cmake --build build" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/floor.c" <<'C'
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}
int main(int argc, char **argv) {
  int loops = atoi(argv[1]), n = atoi(argv[2]);
  double start = now();
  for (int l = 0; l < loops; ++l)
    if (fork() == 0) {
      for (int i = 0; i < n; ++i) {
        pid_t p = fork();
        if (p == 0) {
          execl("/bin/true", "true", (char *)0);
          _exit(127);
        }
        waitpid(p, 0, 0);
      }
      _exit(0);
    }
  while (wait(0) > 0) {
  }
  printf("%.0f\n", loops * n / (now() - start));
  return 0;
}
C
cc -O2 -o "$work/floor" "$work/floor.c"
median() { sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
printf '%s, %s processors\n' "$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')" "$(nproc)"
printf '%5s %12s %12s %6s\n' jobs judge/s floor/s ratio
for j in "${jobs[@]}"; do
  c=$count
  [ "$j" -gt 2 ] && c=$(( count * 20 / 3 ))
  : > "$work/judge" ; : > "$work/floor.out"
  for r in $(seq "$runs"); do
    t0=$(date +%s.%N)
    n=$("$judge" --seed 5 --count "$c" --no-corpus --jobs "$j" "$ref" 2>&1 |
        sed -n 's/^\([0-9]*\) instances in .*/\1/p')
    t1=$(date +%s.%N)
    awk "BEGIN { printf \"%.0f\\n\", $n / ($t1 - $t0) }" >> "$work/judge"
    "$work/floor" "$j" $(( c / j )) >> "$work/floor.out"
  done
  a=$(median < "$work/judge"); b=$(median < "$work/floor.out")
  printf '%5s %12s %12s %6s\n' "$j" "$a" "$b" "$(awk "BEGIN { printf \"%.2f\", $a / $b }")"
done
