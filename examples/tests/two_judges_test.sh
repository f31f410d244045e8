#!/usr/bin/env bash
# Two judges on one machine at once, each on a fake machine of its own
# (fake_machine.sh) that shares the process table with the other and
# nothing of /run or /tmp: one where bwrap cannot start (every run and build
# a user of its own, swept by user), one in bwrap as root (its runs too a
# user of their own). Each grades a class quietly, alone; then both at
# once, each with the same user numbers asked for. Then a judge in a
# process namespace of its own beside one outside it, sharing the control
# groups. Every gradebook at once equals its quiet one: neither judge
# reached the other's runs.
#   two_judges_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=fake_machine.sh
. "$src/examples/tests/fake_machine.sh"
fake_require
tmp=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$tmp"' EXIT

solutions=$src/judge/tests/solutions
for m in user bwrap; do
  fake_init "$tmp/$m"
  work=$tmp/$m/work
  mkdir -p "$work/class"
  chmod 0700 "$work"
  cp "$build/judge/tamrilo8-hw12k-judge" "$work/judge"
  for s in correct no-precedence wide-arithmetic fixed-10x10; do
    cp "$solutions/$s.c" "$work/class/$s.c"
  done
done

# The judge on machine M, grading into /work/OUT.
grade() {
  local m=$1 out=$2 no_bwrap=()
  [ "$m" = user ] && no_bwrap=(--no-bwrap)
  fake_run "$tmp/$m" /work "$tmp/$m/work" "${no_bwrap[@]}" -- \
    /work/judge --per-group 4 --seed 5 --jobs 2 --no-shrink --class /work/class --out "/work/$out" \
    >"$tmp/$m-$out.log" 2>&1 || { cat "$tmp/$m-$out.log"; return 1; }
}

grade user quiet
grade bwrap quiet
grep -q 'as a user of its own' "$tmp/user-quiet.log" || { cat "$tmp/user-quiet.log"; exit 1; }
! grep -q 'as a user of its own' "$tmp/bwrap-quiet.log" || { cat "$tmp/bwrap-quiet.log"; exit 1; }

grade user together &
user_pid=$!
grade bwrap together &
bwrap_pid=$!
wait "$user_pid"
wait "$bwrap_pid"

# The gradebook without its column of seconds, the last but one.
book() { sed 's/,[^,]*\(,[^,]*\)$/\1/' "$1"; }
status=0
for m in user bwrap; do
  if ! diff <(book "$tmp/$m/work/quiet/gradebook.csv") <(book "$tmp/$m/work/together/gradebook.csv"); then
    echo "the judge at the $m level graded otherwise beside the other"
    status=1
  fi
done
cat "$tmp/user/work/together/gradebook.csv"

# Two judges that share the control groups but not the process numbers:
# one in a process namespace of its own (its number there is one that no
# process of the machine has), grading the class, while another, outside,
# starts again and again (each start clears the groups of judges that have
# ended).
pidns=$tmp/pidns
mkdir -p "$pidns"
cp -R "$tmp/bwrap/work/class" "$pidns/class"
judge=$build/judge/tamrilo8-hw12k-judge
"$judge" --per-group 4 --seed 5 --jobs 2 --no-shrink --class "$pidns/class" --out "$pidns/quiet" >/dev/null
if unshare --pid --fork --mount-proc true 2>/dev/null; then
  unshare --pid --fork --mount-proc sh -c '
    echo $(($(cat /proc/sys/kernel/pid_max) - 100)) >/proc/sys/kernel/ns_last_pid
    "$1" --per-group 4 --seed 5 --jobs 2 --no-shrink --class "$2/class" --out "$2/inner"' \
    sh "$judge" "$pidns" >"$pidns/inner.log" 2>&1 &
  inner=$!
  while kill -0 "$inner" 2>/dev/null; do
    "$judge" --count 1 --no-corpus --per-group 0 --jobs 1 "$build/judge/tests/programs/bin/correct" \
      >/dev/null 2>&1 || true
  done
  wait "$inner" || { cat "$pidns/inner.log"; status=1; }
  if ! diff <(book "$pidns/quiet/gradebook.csv") <(book "$pidns/inner/gradebook.csv"); then
    echo "the judge in a process namespace of its own graded otherwise beside the other"
    status=1
  fi
else
  echo "no process namespace can be made here: the control groups' part is left out"
fi
[ "$status" = 0 ] && echo "two judges at once: ok"
exit "$status"
