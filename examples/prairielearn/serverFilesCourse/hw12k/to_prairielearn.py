#!/usr/bin/env python3
"""The judge's results of one student of a class, in PrairieLearn's format.

    to_prairielearn.py GRADED STUDENT > results.json

GRADED is the judge's --out folder; the student's results.json there
(students/STUDENT/) is Gradescope's (a test per group), and gradebook.csv
says whether the submission was graded, did not build or had nothing to
run.
"""
import csv
import json
import sys


def main(graded, student):
    try:
        with open(f"{graded}/students/{student}/results.json", encoding="utf-8") as f:
            gs = json.load(f)
        with open(f"{graded}/gradebook.csv", newline="", encoding="utf-8", errors="replace") as f:
            row = next(r for r in csv.DictReader(f) if r["student"] == student)
    except (OSError, ValueError, StopIteration, KeyError):
        return {"gradable": False,
                "message": "The grader could not grade this submission; please tell the course staff."}
    if row["status"] not in ("graded", "incomplete"):
        # It did not build, or there was nothing to run: no attempt spent.
        return {"gradable": False, "message": gs.get("output", row["status"])}
    tests = [{"name": t["name"], "points": t["score"], "max_points": t["max_score"],
              "message": t.get("status", ""), "output": t.get("output", "")}
             for t in gs.get("tests", [])]
    max_points = sum(t["max_points"] for t in tests)
    score = gs.get("score", 0) / max_points if max_points > 0 else 0
    return {"gradable": True, "score": min(max(score, 0.0), 1.0),
            "message": f"{gs.get('score', 0):g} of {max_points:g} points",
            "output": gs.get("output", ""), "tests": tests}


if __name__ == "__main__":
    json.dump(main(sys.argv[1], sys.argv[2]), sys.stdout, indent=2, ensure_ascii=False)
    sys.stdout.write("\n")
