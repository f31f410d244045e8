#!/usr/bin/env bash
# Judges ./solution against the reference with the workflow's settings and
# the options given (--group NAME: pass when that group passes), on the
# graded set alone. The course's seed comes from the secret HW12K_SEED
# (the organization's or the repository's), through a file of this job's
# own: never on a command line. HW12K_PER_GROUP sets the instances per
# group (10).
#
# Each test step of the workflow ends after its timeout (10 minutes): the
# runs stop at --cap 420 s and the shrinking at --budget 120 s, a minute
# below it.
set -euo pipefail
seed=$(mktemp)
trap 'rm -f "$seed"' EXIT
printf '%s\n' "${HW12K_SEED:?set the secret HW12K_SEED for the assignment (docs/platforms.md)}" >"$seed"
status=0
tamrilo8-hw12k-judge --seed-file "$seed" --count 0 --no-corpus --per-group "${HW12K_PER_GROUP:-10}" \
  --budget 120 --cap 420 "$@" ./solution || status=$?
exit "$status"
