#!/usr/bin/env python3
"""Compares the compile cost of a tree's translation units with and without the build-speed
settings (cmake/build_speed.cmake), fairly on a busy machine.

A seeded sample of the tree's units is compiled twice each, back to back and in alternating
order: once as the tree builds it (precompiled header, -g1, a batch of files in one unit) and once
without those settings (each file of the unit on its own, no precompiled header, -g). The
compiler's CPU time (user + sys) is summed for each variant, so a change in the machine's load
falls on both alike. Links and generated-code steps are not in the sample.

    bench/build_time/sample_units.py build/release [COUNT=30] [SEED=22]
"""
import json
import os
import random
import resource
import shlex
import subprocess
import sys


def compile_args(command, without_speedups, source=None):
    args = shlex.split(command)
    if os.path.basename(args[0]) == "ccache":
        args = args[1:]
    kept, skip = [], False
    for i, arg in enumerate(args):
        if skip:
            skip = False
            continue
        if arg == "-o":
            kept += ["-o", "/dev/null"]
            skip = True
            continue
        if arg in ("-MT", "-MF"):
            skip = True
            continue
        if arg == "-MD":
            continue
        if source and arg == "-c":
            kept += ["-c", source]
            skip = True
            continue
        if without_speedups:
            if arg == "-include" and args[i + 1].endswith("cmake_pch.hxx"):
                skip = True
                continue
            if arg == "-Winvalid-pch":
                continue
            if arg == "-g1":
                arg = "-g"
        kept.append(arg)
    return kept


def batch_members(unit):
    """The files a unity batch includes, or the unit's own file."""
    path = os.path.join(unit["directory"], unit["file"])
    if not path.endswith(".cxx"):
        return [None]
    with open(path) as file:
        return [line.split('"')[1] for line in file if line.startswith("#include \"")]


def cpu_seconds(args, cwd):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    subprocess.run(args, cwd=cwd, check=True, stdout=subprocess.DEVNULL)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def main():
    tree = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 30
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else 22
    with open(os.path.join(tree, "compile_commands.json")) as file:
        # Sources and unity batches; not the precompiled headers' own compile steps.
        units = [u for u in json.load(file)
                 if u["file"].endswith(".cpp") or "/Unity/unity_" in u["file"]]
    random.Random(seed).shuffle(units)
    totals = {True: 0.0, False: 0.0}
    for n, unit in enumerate(units[:count]):
        order = (True, False) if n % 2 == 0 else (False, True)
        seconds = {}
        for without in order:
            seconds[without] = sum(
                cpu_seconds(compile_args(unit["command"], without, member if without else None),
                            unit["directory"])
                for member in (batch_members(unit) if without else [None]))
            totals[without] += seconds[without]
        print(f"{seconds[True]:7.2f} {seconds[False]:7.2f}  {unit['file']}", flush=True)
    print(f"{min(count, len(units))} of {len(units)} units: without the settings "
          f"{totals[True]:.1f} s, with them {totals[False]:.1f} s, "
          f"ratio {totals[False] / totals[True]:.3f}")


if __name__ == "__main__":
    main()
