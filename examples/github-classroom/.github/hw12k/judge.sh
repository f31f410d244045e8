#!/usr/bin/env bash
# Judges ./solution against the reference with the workflow's settings and
# the options given (--group NAME: pass when that group passes). HW12K_COUNT
# sets the number of random instances (300).
set -euo pipefail
exec tamrilo8-hw12k-judge --seed 2026 --count "${HW12K_COUNT:-300}" --budget 240 "$@" ./solution
