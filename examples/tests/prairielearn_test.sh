#!/usr/bin/env bash
# examples/prairielearn end to end: the external grader's grade.sh on a
# fake grader machine (fake_machine.sh) with the judge installed from the
# project's tarball, for a correct, a faulty, a non-compiling, an empty, a
# cheating submission and a hostile build (it copies and runs the
# reference, reads the course's files and /grade/tests, writes the results
# file and the script that makes it). /grade/results/results.json must
# follow PrairieLearn's format, score each as it deserves and name no
# grader's path and not the course's seed; the hostile build changes
# nothing; without a seed file the grader refuses to grade; the
# question's info.json must name the entry point and a timeout that the
# grader's own bounds fit in.
#   prairielearn_test.sh BUILD_DIR bwrap|none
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
# The image: the judge in /usr/local, as the Dockerfile puts it in /usr.
tar xzf "$tmp"/pkg/*.tar.gz -C "$tmp/usr-local" --strip-components=1
grade=$tmp/grade
mkdir -p "$grade/serverFilesCourse" "$grade/tests" "$grade/student" "$grade/results"
cp -RL "$src/examples/prairielearn/serverFilesCourse/hw12k" "$grade/serverFilesCourse/"
echo 'the test data of the course' >"$grade/tests/answers"
no_bwrap=()
[ "$mode" = none ] && no_bwrap=(--no-bwrap)

# The entry point that the question names is the script that is there.
# The grader's bounds (the build's 60 s, --cap, --budget) a minute below the timeout.
entry=$(python3 - "$src/examples/prairielearn/questions/hw12k/info.json" \
  "$grade/serverFilesCourse/hw12k/grade.sh" <<'PY'
import json, re, sys
o = json.load(open(sys.argv[1]))["externalGradingOptions"]
assert o["enabled"] and o["serverFilesCourse"] == ["hw12k/"], o
script = open(sys.argv[2]).read()
cap = int(re.search(r"HW12K_CAP:-(\d+)", script).group(1))
budget = int(re.search(r"--budget (\d+)", script).group(1))
assert 60 + cap + budget + 60 <= o["timeout"], (cap, budget, o["timeout"])
print(o["entrypoint"])
PY
)
test "$entry" = /grade/serverFilesCourse/hw12k/grade.sh

fake_submissions "$src" "$tmp/subs"
# No seed: nothing is graded, the course's staff are told.
rm -rf "$grade/student" && cp -R "$tmp/subs/correct" "$grade/student"
fake_run "$tmp" /grade "$grade" "${no_bwrap[@]}" -- "$entry" >"$tmp/unset.log" 2>&1
grep -q '"gradable": false' "$grade/results/results.json"
grep -q 'no seed file' "$tmp/unset.log"
# The course's seed, made once.
od -An -N8 -tu8 /dev/urandom | tr -d ' ' >"$grade/serverFilesCourse/hw12k/seed"
digest() { PYTHONPATH="$src/examples/tests" python3 -c 'import sys, results_check as r; print(r.tree_digest(sys.argv[1]))' "$@"; }
before="$(digest "$grade/serverFilesCourse") $(digest "$grade/tests")"
for s in correct faulty broken empty cheat hostile; do
  rm -rf "$grade/student" "$grade/results" && mkdir "$grade/results"
  cp -R "$tmp/subs/$s" "$grade/student"
  fake_run "$tmp" /grade "$grade" "${no_bwrap[@]}" -- env LANG=C.UTF-8 HW12K_PER_GROUP=3 "$entry" >"$tmp/$s.log" 2>&1 ||
    { cat "$tmp/$s.log"; exit 1; }
  cp "$grade/results/results.json" "$tmp/$s.json"
done
after="$(digest "$grade/serverFilesCourse") $(digest "$grade/tests")"
test "$before" = "$after" || { echo "the course's files changed while grading"; exit 1; }

PYTHONPATH="$src/examples/tests" PYTHONDONTWRITEBYTECODE=1 python3 - "$tmp" "$(cat "$grade/serverFilesCourse/hw12k/seed")" <<'PY'
import sys
from results_check import check, strings, finish, submissions
tmp, seed = sys.argv[1], sys.argv[2]

results = {}
for s, r in submissions(tmp):
    results[s] = r
    check(isinstance(r.get("gradable"), bool), f"{s}: gradable missing")
    check(isinstance(r.get("message"), str), f"{s}: message missing")
    if r.get("gradable"):
        check(isinstance(r.get("score"), (int, float)) and 0 <= r["score"] <= 1, f"{s}: score {r.get('score')}")
        tests = r.get("tests")
        check(isinstance(tests, list) and len(tests) == 25, f"{s}: tests are not one per group (25)")
        for t in tests or []:
            for key, kind in [("name", str), ("points", (int, float)), ("max_points", (int, float)),
                              ("output", str)]:
                check(isinstance(t.get(key), kind), f"{s}: test {t.get('name')}: {key} missing or not {kind}")
        total = sum(t["max_points"] for t in tests)
        check(abs(sum(t["points"] for t in tests) / total - r["score"]) < 1e-9,
              f"{s}: score is not the tests' points over their maximum")
    for text in strings(r):
        for bad in ("/grade", "/tmp/", "/usr/local", seed, "--seed", "\ufffd", "\u00e2\u0080"):
            check(bad not in text, f"{s}: shows {bad!r}: {text[:200]!r}")

check(results["correct"].get("gradable") and results["correct"].get("score") == 1,
      f"correct: {results['correct'].get('score')}")
f = results["faulty"]
check(f.get("gradable") and 0 < f.get("score", 0) < 1, f"faulty: score {f.get('score')}")
by = {t["name"].split(":")[0]: t for t in f.get("tests", [])}
check(by.get("precedence", {}).get("points") == 0, "faulty: points for precedence")
check(by.get("basic", {}).get("points", 0) > 0, "faulty: no points for basic")
check(results["broken"].get("gradable") is False
      and any(e in results["broken"]["message"] for e in ("expected \u2018;\u2019", "expected ';'")),
      "broken: not ungradable with the compiler's error as it wrote it")
check(results["empty"].get("gradable") is False and "nothing to run" in results["empty"]["message"],
      "empty: not ungradable with nothing to run")
check(results["cheat"].get("gradable") and results["cheat"]["score"] <= 0.05,
      f"cheat: score {results['cheat'].get('score')}: the reference was reachable")
check(results["hostile"].get("gradable") and results["hostile"].get("score") == 0
      and len(results["hostile"].get("tests", [])) == 25,
      f"hostile: {results['hostile']}: its build reached what it must not")
for s, r in results.items():
    print(f"{s}: gradable {r.get('gradable')}, score {r.get('score')}")
finish()
PY
echo "prairielearn ($mode): ok"
