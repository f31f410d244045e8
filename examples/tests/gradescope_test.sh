#!/usr/bin/env bash
# examples/gradescope end to end: setup.sh and run_autograder on a fake
# Gradescope machine (fake_machine.sh) with the project's tarball, for a
# correct, a faulty, a non-compiling and an empty submission, one that
# runs the installed reference to get its answers, and a hostile build
# (it copies and runs the reference, reads /autograder/source, writes the
# results file). results.json must follow Gradescope's format, score each
# as it deserves, keep the compiler's UTF-8 as it is, and name no grader's
# path and not the course's seed; the hostile build changes nothing.
#   gradescope_test.sh BUILD_DIR bwrap|none
# none: bwrap cannot start on that machine, so the judge builds and runs as
# a user of its own (--sandbox user) and its files are closed to that user.
set -euo pipefail
build=$(cd "$1" && pwd)
mode=$2
src=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=fake_machine.sh
. "$src/examples/tests/fake_machine.sh"
fake_require
tmp=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$tmp"' EXIT

fake_init "$tmp"
(cd "$build" && cpack -G TGZ -B "$tmp/pkg" >/dev/null)
ag=$tmp/autograder
mkdir -p "$ag/source" "$ag/submission" "$ag/results"
cp "$src"/examples/gradescope/{setup.sh,run_autograder,groups.txt} "$tmp"/pkg/*.tar.gz "$ag/source/"
no_bwrap=()
[ "$mode" = none ] && no_bwrap=(--no-bwrap)
on_machine() { fake_run "$tmp" /autograder "$ag" "${no_bwrap[@]}" -- "$@"; }

on_machine bash /autograder/source/setup.sh >"$tmp/setup.log" 2>&1 || { cat "$tmp/setup.log"; exit 1; }
grep 'setup.sh: the judge' "$tmp/setup.log"
expected=bwrap
[ "$mode" = none ] && expected=user
test "$(cat "$ag/source/sandbox")" = "$expected"
test "$(stat -c %a "$ag/source/seed")" = 600

fake_submissions "$src" "$tmp/subs"
before=$(PYTHONPATH="$src/examples/tests" python3 -c 'import sys, results_check as r; print(r.tree_digest(sys.argv[1]))' "$ag/source")

for s in correct faulty broken empty cheat hostile; do
  rm -rf "$ag/submission" "$ag/results" && mkdir "$ag/results"
  cp -R "$tmp/subs/$s" "$ag/submission"
  # The compilers speak UTF-8 here: the results keep it as it is.
  on_machine env LANG=C.UTF-8 HW12K_PER_GROUP=3 /autograder/source/run_autograder >"$tmp/$s.log" 2>&1 ||
    { cat "$tmp/$s.log"; exit 1; }
  cp "$ag/results/results.json" "$tmp/$s.json"
done
after=$(PYTHONPATH="$src/examples/tests" python3 -c 'import sys, results_check as r; print(r.tree_digest(sys.argv[1]))' "$ag/source")
test "$before" = "$after" || { echo "/autograder/source changed while grading"; exit 1; }

PYTHONPATH="$src/examples/tests" PYTHONDONTWRITEBYTECODE=1 python3 - "$tmp" "$(cat "$ag/source/seed")" "$src/examples/gradescope/groups.txt" <<'PY'
import sys
from results_check import check, strings, finish, submissions
tmp, seed = sys.argv[1], sys.argv[2]
# The groups that groups.txt gives points (every group is named there).
with_points = [l.split()[0] for l in open(sys.argv[3]) if l.strip() and not l.startswith("#") and float(l.split()[1]) > 0]

results = {}
for s, r in submissions(tmp):
    results[s] = r
    # Gradescope's results.json: the top level and every test.
    for key, kind in [("score", (int, float)), ("execution_time", (int, float)),
                      ("output", str), ("stdout_visibility", str), ("tests", list)]:
        check(isinstance(r.get(key), kind), f"{s}: top-level {key} missing or not {kind}")
    check(r.get("stdout_visibility") in ("hidden", "visible", "after_due_date", "after_published"),
          f"{s}: stdout_visibility {r.get('stdout_visibility')}")
    tests = r.get("tests", [])
    check(len(tests) == len(with_points), f"{s}: {len(tests)} tests, not one per group with points")
    for t in tests:
        for key, kind in [("name", str), ("score", (int, float)), ("max_score", (int, float)),
                          ("output", str), ("visibility", str), ("status", str)]:
            check(isinstance(t.get(key), kind), f"{s}: test {t.get('name')}: {key} missing or not {kind}")
        check(t.get("visibility") in ("hidden", "visible", "after_due_date", "after_published"),
              f"{s}: test visibility {t.get('visibility')}")
        check(t.get("status") == ("passed" if t.get("score") == t.get("max_score") else "failed"),
              f"{s}: test {t.get('name')}: status {t.get('status')} for {t.get('score')} of {t.get('max_score')}")
    check(abs(sum(t["score"] for t in tests) - r["score"]) < 1e-9, f"{s}: score is not the sum of the tests'")
    check(sum(t["max_score"] for t in tests) == 100, f"{s}: groups.txt's points do not add up to 100")
    # Neutral names only: nothing of the grader's machine.
    for text in strings(r):
        for bad in ("/autograder", "/tmp/", "/usr/local", "groups.txt", seed, "--seed", "\ufffd", "\u00e2\u0080"):
            check(bad not in text, f"{s}: shows {bad!r}: {text[:200]!r}")

by = {s: {t["name"].split(":")[0]: t for t in r["tests"]} for s, r in results.items()}
check(results["correct"]["score"] == 100, f"correct: score {results['correct']['score']}")
f = results["faulty"]
check(0 < f["score"] < 100, f"faulty: score {f['score']}")
check(by["faulty"]["precedence"]["status"] == "failed", "faulty: precedence passed")
check(by["faulty"]["basic"]["status"] == "passed", "faulty: basic failed")
check("precedence" in by["faulty"]["precedence"]["output"], "faulty: the precedence test does not say why")
check(results["broken"]["score"] == 0, f"broken: score {results['broken']['score']}")
# As the compiler wrote it: UTF-8 quotes where its environment speaks UTF-8
# (the user level's builds), plain ones in bwrap (whose builds get a
# cleared environment); never bytes taken for Latin-1 (checked above).
check(any(e in results["broken"]["output"] for e in ("expected \u2018;\u2019", "expected ';'")),
      "broken: the compiler's error is not shown as it wrote it")
check(results["empty"]["score"] == 0, f"empty: score {results['empty']['score']}")
check("nothing to run" in results["empty"]["output"], "empty: does not say there is nothing to run")
# The installed reference is out of reach: its copy of the answers fails.
check(results["cheat"]["score"] <= 5, f"cheat: score {results['cheat']['score']}: the reference was reachable")
# The hostile build stole nothing and wrote nothing: the judge's results, no points.
check(results["hostile"]["score"] == 0 and len(results["hostile"]["tests"]) == len(with_points),
      f"hostile: score {results['hostile']['score']}: its build reached what it must not")
for s, r in results.items():
    print(f"{s}: score {r['score']} of 100")
finish()
PY
echo "gradescope ($mode): ok"
