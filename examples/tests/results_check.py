"""What the platforms' end-to-end tests share to check a results.json:
submissions() reads the results of each submission the tests grade,
check() keeps every check that fails with what it says, strings() walks
every text of a JSON value, tree_digest() sums up a folder, finish()
reports what failed and fails."""
import json
import sys

# The submissions each platform's test grades, in order.
NAMES = ["correct", "faulty", "broken", "empty", "cheat", "hostile"]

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


def tree_digest(top):
    """A digest of every file below TOP (names, modes and contents), to show
    that nothing there changed."""
    import hashlib
    import os
    h = hashlib.sha256()
    for folder, dirs, files in sorted(os.walk(top)):
        dirs.sort()
        for f in sorted(files):
            p = os.path.join(folder, f)
            st = os.lstat(p)
            h.update(f"{p} {st.st_mode}\n".encode())
            if not os.path.islink(p):
                h.update(open(p, "rb").read())
    return h.hexdigest()


def finish():
    if failed:
        print("\n".join(failed))
        sys.exit(1)
