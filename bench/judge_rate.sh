#!/usr/bin/env bash
# Instances per second: the judge against the shell loop that the README
# used to offer (kept here verbatim, apart from the count), both with the
# reference itself as the program under test; and the cost of starting a
# bwrap sandbox, which is why the judge keeps one sandbox per worker.
# Each figure is the best of RUNS repetitions (the machine is shared).
#   bash bench/judge_rate.sh [COUNT] [RUNS] [JOBS]      (from the source root)
set -euo pipefail
cd "$(dirname "$0")/.."
count=${1:-1000}
runs=${2:-5}
jobs=${3:-2}
judge=build/judge/tamrilo8-hw12k-judge
ref=build/tamrilo8-hw12k-genref
[ -x "$judge" ] && [ -x "$ref" ] || { echo "build first: cmake --build build" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now() { date +%s.%N; }
calc() { awk "BEGIN { printf \"%.6f\\n\", $* }"; }
best() { sort -g | head -1; }

# The README's loop, with `student` set to the reference, on `count` instances.
shell_loop() {
  local n=$1
  (
    cd "$work"
    ref=$OLDPWD/build/tamrilo8-hw12k-genref student=$OLDPWD/build/tamrilo8-hw12k-genref
    for i in $(seq "$n"); do
      "$OLDPWD"/build/tamrilo8-hw12k-generate > in.txt 2>/dev/null
      "$ref" < in.txt > ref.out 2> ref.err; ref_status=$?
      "$student" < in.txt > got.out 2> got.err; got_status=$?
      if ! cmp -s ref.out got.out || ! cmp -s ref.err got.err || [ "$ref_status" != "$got_status" ]; then
        echo "differs (status $ref_status vs $got_status) on:"; cat in.txt; break
      fi
    done
  )
}

loop_count=$(( count < 300 ? count : 300 ))
loop_best=$(for r in $(seq "$runs"); do
  t0=$(now); shell_loop "$loop_count" > /dev/null; t1=$(now)
  calc "$t1 - $t0"
done | best)
loop_rate=$(calc "$loop_count / $loop_best")

for sandbox in bwrap none; do
  out=$("$judge" --sandbox "$sandbox" --count 1 --only 0 "$ref" 2>&1 || true)
  if ! grep -q "sandbox $sandbox" <<<"$out"; then
    echo "judge, sandbox $sandbox: not available here"; continue
  fi
  best_line=$(for r in $(seq "$runs"); do
    t0=$(now)
    n=$("$judge" --sandbox "$sandbox" --jobs "$jobs" --count "$count" --seed 1 "$ref" |
        sed -n 's/^\([0-9]*\) instances in .*/\1/p')
    t1=$(now)
    echo "$(calc "$t1 - $t0") $n"
  done | sort -g | head -1)
  seconds=${best_line% *}; n=${best_line#* }
  rate=$(calc "$n / $seconds")
  printf 'judge, --jobs %s, sandbox %-5s  %6d instances in %6.2f s: %7.0f instances/s (%.1f x the loop)\n' \
    "$jobs" "$sandbox" "$n" "$seconds" "$rate" "$(calc "$rate / $loop_rate")"
done
printf 'README shell loop                %6d instances in %6.2f s: %7.0f instances/s\n' \
  "$loop_count" "$loop_best" "$loop_rate"

# Starting a process directly and inside a fresh bwrap sandbox like the judge's.
if command -v bwrap > /dev/null; then
  starts=200
  direct=$(for r in $(seq "$runs"); do
    t0=$(now); for i in $(seq $starts); do /bin/true; done; t1=$(now); calc "($t1 - $t0) / $starts * 1000"
  done | best)
  sandboxed=$(for r in $(seq "$runs"); do
    t0=$(now)
    for i in $(seq $starts); do
      bwrap --unshare-all --unshare-user --disable-userns --die-with-parent --new-session --as-pid-1 \
        --cap-drop ALL --ro-bind /usr /usr --symlink usr/bin /bin --symlink usr/lib /lib \
        --symlink usr/lib64 /lib64 --proc /proc --ro-bind /proc/sys /proc/sys --tmpfs /dev \
        --dev-bind /dev/null /dev/null --remount-ro /dev --tmpfs /tmp --tmpfs /home/user \
        --remount-ro / -- /bin/true 2> /dev/null || true
    done
    t1=$(now); calc "($t1 - $t0) / $starts * 1000"
  done | best)
  printf 'start of /bin/true: %.2f ms directly, %.2f ms in a fresh bwrap sandbox\n' "$direct" "$sandboxed"
fi
