"""What the platforms' end-to-end tests share to check a results.json:
check() keeps every check that fails with what it says, strings() walks
every text of a JSON value, finish() reports what failed and fails."""
import sys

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


def finish():
    if failed:
        print("\n".join(failed))
        sys.exit(1)
