"""What the platforms' end-to-end tests share to check a results.json:
submissions() reads the results of each submission the tests grade,
check() keeps every check that fails with what it says, strings() walks
every text of a JSON value, finish() reports what failed and fails."""
import json
import sys

# The submissions each platform's test grades, in order.
NAMES = ["correct", "faulty", "broken", "empty", "cheat"]

failed = []


def check(ok, what):
    if not ok:
        failed.append(what)


def strings(x):
    if isinstance(x, str):
        yield x
    elif isinstance(x, dict):
        for v in x.values():
            yield from strings(v)
    elif isinstance(x, list):
        for v in x:
            yield from strings(v)


def submissions(tmp):
    """(name, results.json read) of each submission, from TMP/NAME.json."""
    for s in NAMES:
        yield s, json.load(open(f"{tmp}/{s}.json"))


def finish():
    if failed:
        print("\n".join(failed))
        sys.exit(1)
