#!/usr/bin/env bash
# examples/github-classroom: the commands of the autograding workflow, run
# as the workflow runs them (the judge of this build on PATH in place of
# the installed package) in a student's repository with a correct and with
# a faulty program (no precedence). Each test's exit status must be its
# group's verdict in the judge's JSON report, the tests' points must add up
# to 100, the reporter must get every test's result, and the JUnit report
# that is uploaded must be there and well formed.
#   github_classroom_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$(dirname "$0")/../.." && pwd)
example=$src/examples/github-classroom
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# The secret's value, as the workflow's job hands it to every step.
export PATH=$build/judge:$PATH HW12K_PER_GROUP=3 HW12K_SEED=$(od -An -N8 -tu8 /dev/urandom | tr -d ' ')

for student in correct no-precedence; do
  repo=$tmp/$student
  mkdir -p "$repo"
  cp -R "$example/.github" "$repo/"
  cp "$src/judge/tests/solutions/$student.c" "$repo/main.c"
  (cd "$repo" && python3 - "$repo/.github/workflows/classroom.yml" "$student" <<'PY'
import json, subprocess, sys, xml.etree.ElementTree as ET
import yaml

workflow, student = sys.argv[1], sys.argv[2]
job = yaml.safe_load(open(workflow))["jobs"]["run-autograding-tests"]
steps = job["steps"]
failed = []
def check(ok, what):
    if not ok:
        failed.append(f"{student}: {what}")

def run(command):
    return subprocess.run(["bash", "-c", command], stdout=subprocess.DEVNULL).returncode

check(job.get("env", {}).get("HW12K_SEED") == "${{ secrets.HW12K_SEED }}", "the seed is not the secret's")
check("2026" not in open(workflow).read() + open(".github/hw12k/judge.sh").read(), "a seed is fixed")
build = next(s for s in steps if s["name"] == "Build the submission")
check(run(build["run"]) == 0, "the build step failed")
tests = [s for s in steps if s.get("uses", "").startswith("classroom-resources/autograding-command-grader")]
statuses = {}
for s in tests:
    w = s["with"]
    # The step's id is the group's name with '_' for '-', as the reporter's
    # variables need.
    check(w["test-name"].replace("-", "_") == s["id"], f"{s['id']}: test-name {w['test-name']}")
    check(w["command"].endswith("--group " + w["test-name"]), f"{s['id']}: judges another group")
    statuses[w["test-name"]] = run(w["command"])
check(sum(s["with"]["max-score"] for s in tests) == 100, "the points do not add up to 100")

# The judge's own verdict on each group, from one run with the same settings.
check(run("bash .github/hw12k/judge.sh --json report.json") in (0, 1), "the JSON run failed")
groups = {g["name"]: g["passed"] for g in json.load(open("report.json"))["groups"]}
check(set(statuses) == set(groups), f"tests {sorted(statuses)} are not the groups {sorted(groups)}")
for name, status in statuses.items():
    check(status == (0 if groups.get(name) else 1), f"{name}: exit status {status}, group passed: {groups.get(name)}")
if student == "correct":
    check(all(v == 0 for v in statuses.values()), f"a test of the correct program failed: {statuses}")
else:
    check(statuses["precedence"] == 1 and statuses["basic"] == 0, f"precedence/basic: {statuses}")

reporter = next(s for s in steps if s.get("uses", "").startswith("classroom-resources/autograding-grading-reporter"))
check(reporter["with"]["runners"].split(",") == [s["id"] for s in tests], "runners are not the tests")
for s in tests:
    check(reporter["env"].get(f"{s['id'].upper()}_RESULTS") == f"${{{{steps.{s['id']}.outputs.result}}}}",
          f"{s['id']}: its result does not reach the reporter")

junit = next(s for s in steps if s["name"] == "JUnit report")
run(junit["run"])
upload = next(s for s in steps if s.get("uses", "").startswith("actions/upload-artifact"))
suite = ET.parse(upload["with"]["path"]).getroot()
cases = suite.findall(".//testcase")
check(len(cases) > 0, "no test case in the JUnit report")
check(any(c.find("failure") is not None for c in cases) == (student != "correct"),
      "the JUnit report's failures do not match the program")
print(f"{student}: " + ", ".join(f"{k} {'pass' if v == 0 else 'fail'}" for k, v in statuses.items()))
if failed:
    print("\n".join(failed))
    sys.exit(1)
PY
  )
done
echo "github classroom: ok"
