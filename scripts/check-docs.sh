#!/usr/bin/env bash
# Checks what the documents say against the code, where a check can be
# written, and writes the judge's example output into docs/judge.md:
#  - every HW12K_ variable that an example script reads is named in
#    docs/platforms.md, and the document names no other;
#  - the number of tests docs/testing.md gives ("about N tests") is within
#    a quarter of what the build's ctest lists;
#  - the example of docs/judge.md is what the judge prints for the faulty
#    solution no-precedence (the lines that do not depend on the machine,
#    its time or its load: the setting but the limits, the counts, the
#    score, each failure's verdict and replay line).
#   check-docs.sh BUILD            check
#   check-docs.sh BUILD --write    write the example into docs/judge.md
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
write=${2:-}
status=0
fail() { echo "check-docs: $*"; status=1; }

# The environment of the examples' scripts (their tests set them, and
# are left out).
read_names=$(grep -rhoE '\$\{?HW12K_[A-Z0-9_]+' "$src/examples" --exclude-dir=tests |
  sed 's/^\${\{0,1\}//' | sort -u)
doc_names=$(grep -ohE 'HW12K_[A-Z0-9_]+' "$src/docs/platforms.md" | sort -u)
for n in $read_names; do
  grep -qx "$n" <<<"$doc_names" || fail "docs/platforms.md does not name $n, which an example reads"
done
for n in $doc_names; do
  grep -qx "$n" <<<"$read_names" || fail "docs/platforms.md names $n, which no example reads"
done

# The tests' number, said as "about N tests": the tests that ctest lists,
# counted in its files (ctest itself would write its log over that of a
# run of the suite under way).
listed=$(find "$build" \( -name CTestTestfile.cmake -o -name '*_tests.cmake' \) -exec cat {} + |
  grep -c '^ *add_test(')
said=$(grep -oE 'about [0-9]+ tests' "$src/docs/testing.md" | head -1 | grep -oE '[0-9]+' || true)
if [ -z "$said" ]; then
  fail "docs/testing.md says no 'about N tests'"
elif [ $((4 * said)) -lt $((3 * listed)) ] || [ $((4 * said)) -gt $((5 * listed)) ]; then
  fail "docs/testing.md says about $said tests; ctest lists $listed"
fi

# The judge's example: its command, then the report up to the score line,
# and the block of the first wrong output.
seed=2731954
command="build/judge/tamrilo8-hw12k-judge --seed $seed --jobs 2 ./a.out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cp "$build/judge/tests/programs/bin/no-precedence" "$tmp/a.out"
shrink=--no-shrink
[ "$write" = --write ] && shrink=
(cd "$tmp" && PATH="$build/judge:$PATH" tamrilo8-hw12k-judge --seed $seed --jobs 2 $shrink ./a.out \
  >"$tmp/report" 2>/dev/null) || true
example=$(awk -v command="$command" '
  BEGIN { print "$ " command }
  !summary { print; if (/^score /) { summary = 1; print "..." } next }
  /^fails / { held = $0; next }
  /^wrong-output: first on / && !shown { showing = 1; if (held != "") print held }
  showing { print; if (/^  replay:/) { showing = 0; shown = 1 } }
' "$tmp/report" | sed 's/^/    /; s/^ *$//')
# The lines that do not depend on the machine or its time.
steady() {
  grep -vE '^    (limits:|  (shrunk|instance \(|stdout|stderr|exit|diagnosis|its stderr)|    \||              (expected|actual)|    \(no newline)' |
    sed -E 's/ [0-9]+\.[0-9]+ s/ T s/g; s/\$ (.*) --no-shrink /$ \1 /'
}
start=$(grep -n '^    \$ build/judge/tamrilo8-hw12k-judge' "$src/docs/judge.md" | head -1 | cut -d: -f1)
if [ -z "$start" ]; then
  fail "docs/judge.md has no example of the judge"
else
  end=$(awk -v s="$start" 'NR > s && $0 != "" && !/^    / { print NR - 1; exit }' "$src/docs/judge.md")
  while [ "$(sed -n "${end}p" "$src/docs/judge.md")" = "" ]; do end=$((end - 1)); done
  if [ "$write" = --write ]; then
    { head -n $((start - 1)) "$src/docs/judge.md"; printf '%s\n' "$example"
      tail -n +$((end + 1)) "$src/docs/judge.md"; } >"$tmp/judge.md"
    cp "$tmp/judge.md" "$src/docs/judge.md"
  elif ! diff <(sed -n "${start},${end}p" "$src/docs/judge.md" | steady) \
    <(printf '%s\n' "$example" | steady) >"$tmp/diff"; then
    fail "docs/judge.md's example is not what the judge prints (scripts/check-docs.sh BUILD --write):"
    cat "$tmp/diff"
  fi
fi
exit $status
