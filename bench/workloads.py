#!/usr/bin/env python3
"""Writes the benchmark workloads (deterministic) and times the built program
on each: minimum and median wall time over several runs, the same above the
start-up floor (an empty C program, built here with cc and timed in the same
runs), peak memory, and the product method that the program uses on this
machine for the workload's products (from genref_kernel_choice, built beside
the program on first use).

With --peer, the peer program of the same task (bench/peer, on Eigen) is
timed too on the workloads that have a target against it, in turn with the
program and the floor (program, peer, floor, program, ...), its output is
compared with the program's, and the ratio of the two times above the floor
is printed beside the target. Minimums are the figures to quote on a shared
machine.

usage: bench/workloads.py [--program build/tamrilo8-hw12k-genref] [--runs 7]
                          [--dir /tmp/genref-bench] [--only NAME,...]
                          [--peer build-peer/genref_eigen_peer]
"""
import argparse
import filecmp
import os
import random
import statistics
import subprocess
import sys
import time


def matrix_line(name, rows, cols, lo, hi, rng):
    body = "; ".join(" ".join(str(rng.randint(lo, hi)) for _ in range(cols)) for _ in range(rows))
    return f"{name}=[{body}]\n"


def make_workloads(rng):
    w = {}
    w["add-2000"] = lambda: (matrix_line("A", 2000, 2000, -1000, 1000, rng)
                             + matrix_line("B", 2000, 2000, -1000, 1000, rng) + "\nA+B\n")
    w["mul-1024"] = lambda: (matrix_line("A", 1024, 1024, -100, 100, rng)
                             + matrix_line("B", 1024, 1024, -100, 100, rng) + "\nA*B\n")
    w["mul-512"] = lambda: (matrix_line("A", 512, 512, -100, 100, rng)
                            + matrix_line("B", 512, 512, -100, 100, rng) + "\nA*B\n")
    w["chain-200x64"] = lambda: ("".join(matrix_line(n, 64, 64, -100, 100, rng) for n in "ABCD")
                                 + "\n" + "*".join("ABCD"[i % 4] for i in range(201)) + "\n")
    w["sum-10M"] = lambda: "A=[1]\n\n" + "+".join(["A"] * 10_000_000) + "\n"
    w["tiny"] = lambda: ("".join(matrix_line(n, 3, 3, -50, 49, rng) for n in "KQDRT")
                         + "\nK+Q*D-R*K+T-Q\n")
    w["sum-1M"] = lambda: "A=[1]\n\n" + "+".join(["A"] * 1_000_000) + "\n"
    w["sub-add-2000"] = lambda: (matrix_line("A", 2000, 2000, -1000, 1000, rng)
                                 + matrix_line("B", 2000, 2000, -1000, 1000, rng) + "\nA-B+A\n")
    return w


# The distinct products of each workload as m,k,n and the bits of each
# operand's range (a chain's running product is full 32-bit after the first).
PRODUCTS = {
    "mul-1024": ["1024,1024,1024,8,8"],
    "mul-512": ["512,512,512,8,8"],
    "chain-200x64": ["64,64,64,8,8", "64,64,64,32,8"],
    "tiny": ["3,3,3,8,8"],
}


# The workloads timed against the peer, with the target for the program's
# time above the floor divided by the peer's.
PEER_TARGETS = {
    "mul-1024": 1 / 40,
    "mul-512": 1 / 25,
    "chain-200x64": 1 / 10,
    "sum-1M": 0.15,
    "sub-add-2000": 1 / 30,
}


def kernel_methods(program, name):
    """The product methods of a workload, e.g. "amx, amx", or "-"."""
    products = PRODUCTS.get(name)
    if not products:
        return "-"
    build = os.path.dirname(os.path.abspath(program))
    helper = os.path.join(build, "genref_kernel_choice")
    if not os.path.exists(helper):
        subprocess.run(["cmake", "--build", build, "--target", "genref_kernel_choice"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if not os.path.exists(helper):
        return "?"
    out = subprocess.run([helper] + products, capture_output=True, text=True)
    return ", ".join(out.stdout.split()) if out.returncode == 0 else "?"


def run_once(program, path):
    with open(path, "rb") as f:
        start = time.perf_counter()
        status = subprocess.call([program], stdin=f, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        return time.perf_counter() - start, status


def empty_program(directory):
    """The start-up floor: an empty C program, built once with cc -O2."""
    source = os.path.join(directory, "empty.c")
    binary = os.path.join(directory, "empty")
    if not os.path.exists(binary):
        with open(source, "w") as f:
            f.write("int main(void) { return 0; }\n")
        subprocess.run(["cc", "-O2", "-o", binary, source], check=True)
    return binary


def same_output(program, peer, path, directory):
    """Whether the peer writes byte for byte what the program writes, with
    the same exit status."""
    outputs, statuses = [], []
    for who, binary in (("program", program), ("peer", peer)):
        out = os.path.join(directory, f"output-{who}.txt")
        with open(path, "rb") as f, open(out, "wb") as o:
            statuses.append(subprocess.call([binary], stdin=f, stdout=o, stderr=subprocess.DEVNULL))
        outputs.append(out)
    same = statuses[0] == statuses[1] and filecmp.cmp(outputs[0], outputs[1], shallow=False)
    for out in outputs:
        os.remove(out)
    return same


def peak_kib(program, path):
    """Peak resident memory of one run, measured by /usr/bin/time in a small
    process of its own (a child forked from this large one would count the
    parent's pages before it runs the program)."""
    with open(path, "rb") as f:
        out = subprocess.run(["/usr/bin/time", "-f", "%M", program], stdin=f,
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    return int(out.stderr.strip().splitlines()[-1])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", default="build/tamrilo8-hw12k-genref")
    ap.add_argument("--runs", type=int, default=7)
    ap.add_argument("--dir", default="/tmp/genref-bench")
    ap.add_argument("--only", default="")
    ap.add_argument("--peer", default="", help="the peer program (bench/peer) to time against")
    args = ap.parse_args()
    os.makedirs(args.dir, exist_ok=True)
    floor_program = empty_program(args.dir)
    rng = random.Random(20261215)
    only = set(filter(None, args.only.split(",")))
    print(f"{'workload':<14} {'input MB':>9} {'min s':>8} {'median s':>9} {'floor s':>8} {'above s':>8}"
          f" {'peak MB':>8}  status  product")
    compared = []
    for name, make in make_workloads(rng).items():
        text = make()  # always made, so every workload's data stays the same
        if only and name not in only:
            continue
        path = os.path.join(args.dir, name + ".txt")
        if not os.path.exists(path) or os.path.getsize(path) != len(text):
            with open(path, "w") as f:
                f.write(text)
        size = len(text)
        del text
        with_peer = bool(args.peer) and name in PEER_TARGETS
        times, peer_times, floor_times, statuses = [], [], [], set()
        for _ in range(args.runs):
            t, st = run_once(args.program, path)
            times.append(t)
            statuses.add(st)
            if with_peer:
                peer_times.append(run_once(args.peer, path)[0])
            floor_times.append(run_once(floor_program, path)[0])
        floor = min(floor_times)
        peak = peak_kib(args.program, path)
        print(f"{name:<14} {size / 1e6:>9.1f} {min(times):>8.4f} {statistics.median(times):>9.4f}"
              f" {floor:>8.4f} {min(times) - floor:>8.4f}"
              f" {peak / 1024:>8.1f}  {sorted(statuses)}     {kernel_methods(args.program, name)}")
        if with_peer:
            compared.append((name, min(times) - floor, min(peer_times) - floor,
                             same_output(args.program, args.peer, path, args.dir)))
        sys.stdout.flush()
    if compared:
        print(f"\nagainst the peer, minimum times above the floor ({args.runs} runs each, in turn):")
        print(f"{'workload':<14} {'program ms':>10} {'peer ms':>9} {'program/peer':>18} {'target':>16}"
              f"  same output")
        for name, mine, peer, same in compared:
            ratio = mine / peer if peer > 0 else float("inf")
            print(f"{name:<14} {mine * 1e3:>10.2f} {peer * 1e3:>9.2f} {as_fraction(ratio):>18}"
                  f" {as_fraction(PEER_TARGETS[name]):>16}  {'yes' if same else 'NO'}")


def as_fraction(x):
    """0.025 as "0.0250 (1/40.0)"."""
    return f"{x:.4f} (1/{1 / x:.1f})" if 0 < x < float("inf") else f"{x:.4f}"


if __name__ == "__main__":
    main()
