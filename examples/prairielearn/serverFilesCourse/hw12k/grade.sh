#!/usr/bin/env bash
# PrairieLearn external grader for HW12k (the question's info.json names it
# as entrypoint; the image holds the judge, see Dockerfile). Grades the
# files in /grade/student as a class of one, built as the judge builds a
# class's, and writes /grade/results/results.json in PrairieLearn's format:
# a test per group of instances with its points, the score from 0 to 1.
# A submission that does not build or has nothing to run is not gradable
# (it costs no attempt), with the reason as the message.
#
# The course's seed is the file `seed` beside this script (a secret of the
# course's repository: whoever knows it can rebuild the graded set; make it
# once, see docs/platforms.md). Where the judge's sandbox cannot start (a
# container without namespaces, PrairieLearn's default), the judge builds
# and runs each submission as a user of its own (--sandbox user), never as
# root, with the judge, the reference, the course's files and /grade/tests
# closed to that user. HW12K_PER_GROUP sets the number of graded instances
# per group (10); groups.txt beside this file, the points per group.
#
# The question's timeout is 300 s, and a grading takes at most the build
# (60 s), the runs (--cap, 140 s) and the shrinking and diagnosis
# (--budget, 40 s): a minute is left for the rest. HW12K_CAP changes the
# cap; keep the three a minute below the timeout.
set -euo pipefail
grade=${GRADE_ROOT:-/grade}
here=$(cd "$(dirname "$0")" && pwd)
per_group=${HW12K_PER_GROUP:-10}
cap=${HW12K_CAP:-140}

mkdir -p "$grade/results"
if [ ! -s "$here/seed" ]; then
  echo "grade.sh: no seed file beside this script (see docs/platforms.md)" >&2
  printf '{"gradable": false, "message": "The grader is not set up; please tell the course staff."}\n' \
    >"$grade/results/results.json"
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/class"
cp -R "$grade/student" "$work/class/submission"

options=(--seed-file "$here/seed" --per-group "$per_group" --budget 40 --cap "$cap"
  --reveal first-difference)
[ -f "$here/groups.txt" ] && options+=(--groups "$here/groups.txt")
check=$(tamrilo8-hw12k-judge --check-sandbox || true)
if grep -q '^sandbox: bwrap .*: works$' <<<"$check"; then
  options+=(--sandbox bwrap)
else
  # The runs' user may read nothing of the judge's or the course's.
  judge=$(command -v tamrilo8-hw12k-judge)
  chmod 0700 "$judge" "$(dirname "$judge")/tamrilo8-hw12k-genref" "$grade/serverFilesCourse"
  [ -d "$grade/tests" ] && chmod 0700 "$grade/tests"
  options+=(--sandbox user)
fi

(cd "$work" && tamrilo8-hw12k-judge "${options[@]}" --class class --out graded) ||
  echo "grade.sh: the judge failed (status $?)" >&2
python3 "$here/to_prairielearn.py" "$work/graded" submission >"$grade/results/results.json"
