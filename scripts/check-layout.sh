#!/usr/bin/env bash
# Checks the source layout against its notes, as docs/layout.md states it:
#  - every source file (.h, .cpp) of src/ and of the judge's folders is
#    named (with or without its extension) in its folder's README.md; the
#    judge's top-level files in judge/README.md or docs/layout.md, the
#    program's (src/) in docs/layout.md; a folder without a README (such as
#    judge/running/runner/) is covered by the nearest one above it;
#  - no #include goes upward: a layer uses only the layers below it. From
#    the top: the judge's top-level files (main, judge, judging, runs,
#    failures, pool, command_line, option_table, options) and class/, reports/,
#    analysis/, oracles/, running/, instances/, util/, then the program's
#    library, src/;
#  - no room of the top floor (a source with its header) holds more than
#    400 lines;
#  - every file that docs/layout.md's table "where a change goes" names is
#    there;
#  - every variant of the program (a kernel, bulk reader or writer that a
#    source of src/ defines) is declared and listed in
#    src/variant_lists.cpp, and its source is built: with its own options
#    in cmake/options.cmake, or plainly in CMakeLists.txt.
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

# The top floor's rooms.
top_floor_lines = 400
rooms = {}
for path in files:
    if layer(path) == "top":
        stem = os.path.splitext(path)[0]
        rooms[stem] = rooms.get(stem, 0) + sum(1 for _ in open(os.path.join(root, path), encoding="utf-8"))
for stem, n in sorted(rooms.items()):
    if n > top_floor_lines:
        faults.append(f"{stem}: {n} lines on the top floor (at most {top_floor_lines})")

# The files that "where a change goes" names.
layout = open(os.path.join(root, "docs/layout.md"), encoding="utf-8").read()
table = layout[layout.index("Where a change goes"):layout.index("## Conventions")]
tops = ("judge/", "src/", "docs/", "examples/", "man/", "cmake/", "scripts/", "literal/", "tests/", "bench/")
for row in (l for l in table.splitlines() if l.startswith("| ")):
    for named_path in re.findall(r"`([^`\s]+)`", row):
        if not named_path.startswith(tops) or "NAME" in named_path:
            continue
        stem = named_path[:-2] if named_path.endswith(".*") else named_path
        if not any(os.path.exists(os.path.join(root, stem + end)) for end in ("", ".h", ".cpp")):
            faults.append(f"docs/layout.md: names {named_path}, which is not there")

# The variants: each declared and listed, each source built.
lists = open(os.path.join(root, "src/variant_lists.cpp"), encoding="utf-8").read()
built = open(os.path.join(root, "cmake/options.cmake"), encoding="utf-8").read() + open(
    os.path.join(root, "CMakeLists.txt"), encoding="utf-8").read()
variant = re.compile(r"^extern const (?:kernel|in_bulk|out_bulk)_variant_t (\w+)\s*=", re.M)
for path in sources("src"):
    names = variant.findall(open(os.path.join(root, path), encoding="utf-8").read())
    for name in names:
        if len(re.findall(r"\b" + name + r"\b", lists)) < 2:
            faults.append(f"{path}: the variant {name} is not declared and listed in src/variant_lists.cpp")
    if names and path not in built:
        faults.append(f"{path}: a variant's source that neither cmake/options.cmake nor CMakeLists.txt builds")

for f in faults:
    print(f"check-layout: {f}")
sys.exit(1 if faults else 0)
PY
