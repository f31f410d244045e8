#!/usr/bin/env bash
# Checks the source layout against its notes, as docs/layout.md states it:
#  - every source file (.h, .cpp) of src/ and of the judge's folders is
#    named (with or without its extension) in its folder's README.md; the
#    judge's top-level files in judge/README.md or docs/layout.md, the
#    program's (src/) in docs/layout.md; a folder without a README (such as
#    judge/running/runner/) is covered by the nearest one above it;
#  - no #include goes upward: a layer uses only the layers below it. From
#    the top: the judge's top-level files (class, judge, pool, options,
#    main), reports/, analysis/, oracles/, running/, instances/, util/,
#    then the program's library, src/.
# Fails with one line per fault, naming the file.
#   check-layout.sh [ROOT]   (ROOT: the checkout, by default this one)
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
python3 - "$root" <<'PY'
import os, re, sys

root = sys.argv[1]
faults = []
layers = ["src", "util", "instances", "running", "oracles", "analysis", "reports", "top"]


def sources(top):
    for folder, dirs, files in os.walk(os.path.join(root, top)):
        dirs[:] = sorted(d for d in dirs if d not in ("tests", "cases"))
        for f in sorted(files):
            if f.endswith((".h", ".cpp")):
                yield os.path.relpath(os.path.join(folder, f), root)


def layer(path):
    """The layer of a file of src/ or judge/, or None for a file of neither."""
    parts = path.split("/")
    if parts[0] == "src":
        return "src"
    if parts[0] != "judge":
        return None
    return parts[1] if len(parts) > 2 and parts[1] in layers else "top"


def notes_for(path):
    """The READMEs that should name `path`."""
    folder = os.path.dirname(path)
    if folder == "src":
        return ["docs/layout.md"]
    if folder == "judge":
        return ["judge/README.md", "docs/layout.md"]
    while not os.path.exists(os.path.join(root, folder, "README.md")):
        folder = os.path.dirname(folder)
    return [os.path.join(folder, "README.md")]


def named(text, path):
    name = os.path.basename(path)
    stem = os.path.splitext(name)[0]
    return re.search(r"(?<![\w.-])(" + re.escape(name) + "|" + re.escape(stem) + r")(?![\w-])", text)


def resolve(including, target):
    """The file an #include "target" in `including` reads, as the build's
    include folders (the file's own, judge/, src/) find it."""
    for base in (os.path.dirname(including), "judge", "src"):
        candidate = os.path.normpath(os.path.join(base, target))
        if os.path.exists(os.path.join(root, candidate)):
            return candidate
    return None


texts = {}
files = list(sources("src")) + list(sources("judge"))
for path in files:
    notes = notes_for(path)
    for n in notes:
        if n not in texts:
            texts[n] = open(os.path.join(root, n), encoding="utf-8").read()
    if not any(named(texts[n], path) for n in notes):
        faults.append(f"{path}: not named in {' or '.join(notes)}")

include = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
for path in files:
    mine = layer(path)
    for target in include.findall(open(os.path.join(root, path), encoding="utf-8").read()):
        found = resolve(path, target)
        theirs = layer(found) if found else None
        if theirs and layers.index(theirs) > layers.index(mine):
            faults.append(f"{path}: includes {found} of a higher layer ({theirs} above {mine})")

for f in faults:
    print(f"check-layout: {f}")
sys.exit(1 if faults else 0)
PY
