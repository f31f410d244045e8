#!/usr/bin/env bash
# Runs a program on every case of this folder and compares its exit status
# with the status column of README.md (0: accepted, 100: rejected).
#
#   check.sh [PROGRAM]    PROGRAM defaults to build/tamrilo8-hw12k-genref
#                         of the source tree that holds this folder.
here=$(cd "$(dirname "$0")" && pwd)
prog=${1:-$here/../../build/tamrilo8-hw12k-genref}
max_bytes=20000

if [ ! -x "$prog" ] || [ -d "$prog" ]; then
  echo "check.sh: cannot run $prog" >&2
  exit 2
fi
# A timeout guards against a hanging program where the tool exists.
limit=
if command -v timeout >/dev/null; then limit="timeout 10"; fi

# The table rows, | `name` | status | what it checks |, as "name status".
table=$(grep '^| `' "$here/README.md" | awk -F'|' '{ gsub(/[` ]/, "", $2); gsub(/ /, "", $3); print $2, $3 }')

failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

for file in "$here"/*.in; do
  name=$(basename "$file" .in)
  echo "$table" | grep -q "^$name " || fail "$name: no row in README.md"
  size=$(wc -c < "$file")
  [ "$size" -le "$max_bytes" ] || fail "$name: $size bytes, more than $max_bytes"
done

checked=0
while read -r name want; do
  if [ ! -f "$here/$name.in" ]; then
    fail "$name: row in README.md without a file"
    continue
  fi
  # A fixed program name: a path containing "gener" would select the
  # generator instead of the solution.
  $limit bash -c 'exec -a tamrilo8-hw12k-genref "$0"' "$prog" < "$here/$name.in" > /dev/null 2>&1
  got=$?
  checked=$((checked + 1))
  [ "$got" = "$want" ] || fail "$name: status $got, the table says $want"
done <<< "$table"

echo "$checked cases checked, $failures failures"
[ "$failures" -eq 0 ]
