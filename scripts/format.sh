#!/usr/bin/env bash
# Formats the program's, the judge's, the tests', the benchmarks' and the fuzzers'
# sources by .clang-format; with --check, only lists the files that differ
# and fails if there are any.
set -euo pipefail
cd "$(dirname "$0")/.."

# The sources of these folders: those git knows where this is a git
# checkout, else every one there (a tarball of the sources needs no git).
if command -v git >/dev/null && git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  files=$(git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' \
    'fuzz/*.cpp' 'literal/*.cpp' 'literal/*.h' 'judge/*.cpp' 'judge/*.h')
else
  files=$( (find src tests bench literal judge -type f \( -name '*.cpp' -o -name '*.h' \)
    find fuzz -type f -name '*.cpp') | sort)
fi
if [ "${1:-}" = "--check" ]; then
  status=0
  for f in $files; do
    clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || { echo "$f"; status=1; }
  done
  exit $status
fi
clang-format -i $files
