#!/usr/bin/env python3
"""Writes the benchmark workloads (deterministic) and times the built program
on each as a user sees it: its result written to a file, minimum and median
wall time over several runs, back to back ("warm") and each run after an idle
pause ("paused"), the same above the start-up floor (an empty C program,
built here with cc and timed in the same runs), peak memory, and the product
method that the program uses on this machine for the workload's products
(from genref_kernel_choice, built beside the program on first use).

The pause matters on virtual machines that hand free memory back to their
host after a few idle seconds: the first touch of that memory then costs far
more than back to back, and a best-of-N figure of runs made back to back
hides it. --pause 0 leaves the paused runs out.

With --peer, the peer program of the same task (bench/peer, on Eigen, built
-O3 -march=native) is timed too on the workloads that have a target against
it, in turn with the program (program, peer, floor, program, ...; in the
paused mode a pause before each run of either), its output is compared with
the program's, and the ratios of the two times above the floor, minimum to
minimum and median to median, are printed beside the targets.

usage: bench/workloads.py [--program build/tamrilo8-hw12k-genref] [--runs 31]
                          [--paused-runs 11] [--pause 3] [--dir /tmp/genref-bench]
                          [--only NAME,...] [--peer build-peer/genref_eigen_peer]
                          [--output file|null]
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


# The workloads timed against the peer, with the targets for the program's
# time above the floor divided by the peer's: minimum to minimum (both
# modes), and where given median to median after a pause.
PEER_TARGETS = {
    "mul-1024": (1 / 40, None),
    "mul-512": (1 / 25, None),
    "chain-200x64": (1 / 15, None),
    "sum-1M": (1 / 6, None),
    "sub-add-2000": (1 / 12, 1 / 5),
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


def run_once(program, path, output):
    """One run's wall time and status. The output file is opened (and
    emptied) before the clock starts."""
    with open(path, "rb") as f, open(output, "wb") as o:
        start = time.perf_counter()
        status = subprocess.call([program], stdin=f, stdout=o, stderr=subprocess.DEVNULL)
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


def peer_flags(peer):
    """The peer's compiler flags, from the CMake cache of its build."""
    cache = os.path.join(os.path.dirname(os.path.abspath(peer)), "CMakeCache.txt")
    if not os.path.exists(cache):
        return "unknown (no CMakeCache.txt beside it)"
    entries = {}
    with open(cache) as f:
        for line in f:
            key, sep, value = line.rstrip("\n").partition("=")
            if sep:
                entries[key.split(":")[0]] = value
    build_type = entries.get("CMAKE_BUILD_TYPE") or "Release"  # the peer's own default
    flags = entries.get("CMAKE_CXX_FLAGS_" + build_type.upper(), "")
    if entries.get("GENREF_PEER_NATIVE", "OFF").upper() in ("ON", "1", "TRUE", "YES"):
        flags += " -march=native"
    return " ".join((entries.get("CMAKE_CXX_FLAGS", "") + " " + flags).split())


def peak_kib(program, path):
    """Peak resident memory of one run, measured by /usr/bin/time in a small
    process of its own (a child forked from this large one would count the
    parent's pages before it runs the program)."""
    with open(path, "rb") as f:
        out = subprocess.run(["/usr/bin/time", "-f", "%M", program], stdin=f,
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    return int(out.stderr.strip().splitlines()[-1])


def time_mode(programs, path, runs, pause, output):
    """Each program's wall times over `runs` rounds, the programs in turn
    within a round; with a pause, an idle pause before every run."""
    times = {who: [] for who in programs}
    statuses = set()
    for _ in range(runs):
        for who, binary in programs.items():
            if pause:
                time.sleep(pause)
            t, status = run_once(binary, path, output)
            times[who].append(t)
            if who == "program":
                statuses.add(status)
    return times, statuses


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", default="build/tamrilo8-hw12k-genref")
    ap.add_argument("--runs", type=int, default=31, help="runs back to back")
    ap.add_argument("--paused-runs", type=int, default=11, help="runs after a pause")
    ap.add_argument("--pause", type=float, default=3.0, help="idle seconds before a paused run")
    ap.add_argument("--dir", default="/tmp/genref-bench")
    ap.add_argument("--only", default="")
    ap.add_argument("--peer", default="", help="the peer program (bench/peer) to time against")
    ap.add_argument("--output", choices=("file", "null"), default="file",
                    help="where the results go: a file in --dir, or /dev/null")
    args = ap.parse_args()
    os.makedirs(args.dir, exist_ok=True)
    floor_program = empty_program(args.dir)
    output = os.path.join(args.dir, "output.txt") if args.output == "file" else os.devnull
    modes = [("warm", args.runs, 0.0)]
    if args.pause > 0 and args.paused_runs > 0:
        modes.append(("paused", args.paused_runs, args.pause))
    rng = random.Random(20261215)
    only = set(filter(None, args.only.split(",")))
    print(f"runs: {args.runs} back to back (warm)"
          + (f", {args.paused_runs} each after a {args.pause:g} s pause (paused)" if len(modes) > 1
             else "")
          + f"; results to {'a file' if args.output == 'file' else '/dev/null'}; times in ms")
    if args.peer:
        print(f"peer: {args.peer}, built with {peer_flags(args.peer)}")
    print(f"{'workload':<14} {'mode':<6} {'min':>8} {'median':>8} {'floor':>6} {'min-fl':>8}"
          f" {'med-fl':>8} {'peak MB':>8}  status  product")
    compared = []
    for name, make in make_workloads(rng).items():
        text = make()  # always made, so every workload's data stays the same
        if only and name not in only:
            continue
        path = os.path.join(args.dir, name + ".txt")
        if not os.path.exists(path) or os.path.getsize(path) != len(text):
            with open(path, "w") as f:
                f.write(text)
        del text
        programs = {"program": args.program}
        if args.peer and name in PEER_TARGETS:
            programs["peer"] = args.peer
        programs["floor"] = floor_program
        peak = peak_kib(args.program, path)
        methods = kernel_methods(args.program, name)
        floor = None
        for mode, runs, pause in modes:
            # The floor is timed in the warm runs and serves both modes.
            timed = programs if floor is None else {w: b for w, b in programs.items() if w != "floor"}
            times, statuses = time_mode(timed, path, runs, pause, output)
            if floor is None:
                floor = min(times["floor"])
            figures = {who: (min(t) - floor, statistics.median(t) - floor)
                       for who, t in times.items()}
            mine = times["program"]
            print(f"{name:<14} {mode:<6} {min(mine) * 1e3:>8.2f} {statistics.median(mine) * 1e3:>8.2f}"
                  f" {floor * 1e3:>6.2f} {figures['program'][0] * 1e3:>8.2f}"
                  f" {figures['program'][1] * 1e3:>8.2f} {peak / 1024:>8.1f}  {sorted(statuses)}"
                  f"     {methods}")
            if "peer" in programs:
                compared.append((name, mode, figures["program"], figures["peer"]))
            sys.stdout.flush()
        if "peer" in programs:
            compared[-1] = compared[-1] + (same_output(args.program, args.peer, path, args.dir),)
    if compared:
        print("\nagainst the peer, times above the floor (ms), in turn in the same runs:")
        print(f"{'workload':<14} {'mode':<6} {'prog min':>9} {'peer min':>9} {'ratio of min':>18}"
              f" {'prog med':>9} {'peer med':>9} {'ratio of median':>18}  targets (min; paused median)"
              f"  same output")
        for row in compared:
            name, mode, (mine_min, mine_med), (peer_min, peer_med) = row[:4]
            same = "" if len(row) < 5 else ("yes" if row[4] else "NO")
            target_min, target_paused = PEER_TARGETS[name]
            targets = as_fraction(target_min, short=True)
            if target_paused:
                targets += "; " + as_fraction(target_paused, short=True)
            print(f"{name:<14} {mode:<6} {mine_min * 1e3:>9.2f} {peer_min * 1e3:>9.2f}"
                  f" {as_fraction(ratio(mine_min, peer_min)):>18} {mine_med * 1e3:>9.2f}"
                  f" {peer_med * 1e3:>9.2f} {as_fraction(ratio(mine_med, peer_med)):>18}"
                  f"  {targets:<28}  {same}")


def ratio(a, b):
    return a / b if b > 0 else float("inf")


def as_fraction(x, short=False):
    """0.025 as "0.0250 (1/40.0)", or "1/40" when short."""
    if not 0 < x < float("inf"):
        return f"{x:.4f}"
    return f"1/{1 / x:.0f}" if short else f"{x:.4f} (1/{1 / x:.1f})"


if __name__ == "__main__":
    main()
