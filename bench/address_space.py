#!/usr/bin/env python3
"""Finds, for a few large inputs, the smallest address-space limit (as
`prlimit --as` sets it) under which each program still gives its full
answer, by bisection to within --step KiB.

usage: bench/address_space.py [--program NAME=PATH ...] [--dir /tmp/genref-as]
                              [--step 16]
Defaults: this program (build/tamrilo8-hw12k-genref) and the plain reading
with the C library's fgetc and "%d" and a copy of every operand
(build/tests/literal_solution, built with -DGENREF_TESTS=ON).
"""
import argparse
import os
import resource
import subprocess


def inputs():
    yield "200k-small-definitions", "A=[1]\n" * 200_000 + "\nA\n"
    n = 1 << 20
    yield "one-definition-2^20", "A=[" + " ".join(str(i % 1000 - 500) for i in range(n)) + "]\n\nA\n"
    col = "A=[" + ";".join("1" for _ in range(3000)) + "]\n"
    row = "B=[" + " ".join("2" for _ in range(3000)) + "]\n"
    yield "product-3000x1-1x3000", col + row + "\nA*B\n"
    m = "; ".join(" ".join(str((r * 7 + c) % 100) for c in range(1024)) for r in range(1024))
    yield "sum-two-2^20", "A=[" + m + "]\nB=[" + m + "]\n\nA+B\n"
    yield "sum-three-2^20", "A=[" + m + "]\nB=[" + m + "]\n\nA+B-A\n"


def run(program, path, limit):
    def set_limit():
        if limit:
            resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
    with open(path, "rb") as f:
        r = subprocess.run([program], stdin=f, capture_output=True, preexec_fn=set_limit)
    return r.returncode, r.stdout


def smallest_limit(program, path, step):
    want = run(program, path, 0)
    lo, hi = 1 << 20, 1 << 33  # fails below lo (checked), works at hi
    if run(program, path, hi) != want:
        return None
    while hi - lo > step:
        mid = (lo + hi) // 2 // 4096 * 4096
        if run(program, path, mid) == want:
            hi = mid
        else:
            lo = mid
    return hi


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", action="append", default=[])
    ap.add_argument("--dir", default="/tmp/genref-as")
    ap.add_argument("--step", type=int, default=16, help="KiB")
    args = ap.parse_args()
    programs = [p.split("=", 1) for p in args.program] or [
        ["genref", "build/tamrilo8-hw12k-genref"], ["plain", "build/tests/literal_solution"]]
    os.makedirs(args.dir, exist_ok=True)
    print(f"{'input':<24}" + "".join(f"{name:>14}" for name, _ in programs) + "   (MiB)")
    for name, text in inputs():
        path = os.path.join(args.dir, name + ".txt")
        with open(path, "w") as f:
            f.write(text)
        cells = []
        for _, program in programs:
            limit = smallest_limit(program, path, args.step * 1024)
            cells.append("never" if limit is None else f"{limit / (1 << 20):.2f}")
        print(f"{name:<24}" + "".join(f"{c:>14}" for c in cells), flush=True)


if __name__ == "__main__":
    main()
