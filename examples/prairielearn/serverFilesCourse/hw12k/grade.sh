#!/usr/bin/env bash
# PrairieLearn external grader for HW12k (the question's info.json names it
# as entrypoint; the image holds the judge, see Dockerfile). Grades the
# files in /grade/student as a class of one, built as the judge builds a
# class's, and writes /grade/results/results.json in PrairieLearn's format:
# a test per group of instances with its points, the score from 0 to 1.
# A submission that does not build or has nothing to run is not gradable
# (it costs no attempt), with the reason as the message.
#
# Where the judge's sandbox cannot start (a container without namespaces,
# PrairieLearn's default), the programs run as the user "student"
# (run-submission) and the judge, the reference and the course's files are
# closed to that user. HW12K_PER_GROUP sets the number of graded
# instances per group (10); groups.txt beside this file, the points per group.
set -euo pipefail
grade=${GRADE_ROOT:-/grade}
here=$(cd "$(dirname "$0")" && pwd)
per_group=${HW12K_PER_GROUP:-10}
# The compilers' messages in plain ASCII (the results show bytes beyond it
# as escapes).
export LC_ALL=C

mkdir -p "$grade/results"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/class"
cp -R "$grade/student" "$work/class/submission"

options=(--seed 2026 --per-group "$per_group" --budget 120 --reveal first-difference)
[ -f "$here/groups.txt" ] && options+=(--groups "$here/groups.txt")
check=$(tamrilo8-hw12k-judge --check-sandbox || true)
if ! grep -q '^sandbox: bwrap .*: works$' <<<"$check"; then
  id student >/dev/null 2>&1 || useradd --system --no-create-home --home-dir /nonexistent \
    --shell /usr/sbin/nologin student
  install -m 0700 "$here/run-submission" /usr/local/bin/run-submission
  judge=$(command -v tamrilo8-hw12k-judge)
  chmod 0700 "$judge" "$(dirname "$judge")/tamrilo8-hw12k-genref" "$grade/serverFilesCourse"
  [ -d "$grade/tests" ] && chmod 0700 "$grade/tests"
  chmod 0711 "$work"
  options+=(--sandbox none --run "run-submission {dir}")
fi

(cd "$work" && tamrilo8-hw12k-judge "${options[@]}" --class class --out graded) ||
  echo "grade.sh: the judge failed (status $?)" >&2
python3 "$here/to_prairielearn.py" "$work/graded" submission >"$grade/results/results.json"
