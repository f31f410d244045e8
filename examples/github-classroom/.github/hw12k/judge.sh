#!/usr/bin/env bash
# Judges ./solution against the reference with the workflow's settings and
# the options given (--group NAME: pass when that group passes), on the
# graded set alone. HW12K_PER_GROUP sets its instances per group (10).
set -euo pipefail
exec tamrilo8-hw12k-judge --seed 2026 --count 0 --no-corpus --per-group "${HW12K_PER_GROUP:-10}" --budget 240 "$@" ./solution
