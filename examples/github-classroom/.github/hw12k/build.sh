#!/usr/bin/env bash
# Builds the student's program as ./solution: with the repository's
# Makefile (which must make ./solution), else from every C file at the top.
set -euo pipefail
if [ -f Makefile ] || [ -f makefile ]; then
  make
else
  cc -std=c11 -O2 -Wall -o solution ./*.c -lm
fi
test -x solution
