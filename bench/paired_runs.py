#!/usr/bin/env python3
"""Times two programs on the same input in paired, interleaved runs.

Each round runs both programs once, in alternating order, so that load from
other work on the machine falls on both alike. For every run it takes the
whole process's wall time and peak resident memory (from wait4), checks that
both printed the same triangle count, and at the end prints the medians and
the ratios of the first program to the second; the targets are on these. When
both print "seconds S" (their own timing of the import), that ratio is shown
too, for what the start and exit of each process add.

usage: paired_runs.py --rounds N --label A --label B -- CMD_A... -- CMD_B...
       [--max-time-ratio R] [--max-memory-ratio R] [--memory-allowance-mib M]
       [--counts-may-differ]
With --memory-allowance-mib the memory target is the second program's peak plus
M MiB (what the first one holds and the second does not, such as decoded
textures), and the median peak memories are compared.
With --counts-may-differ the triangle counts are printed, not compared (a real
model's points and lines, or its degenerate faces, are counted apart by each).
With a ratio limit given, the exit status is 1 when the median ratio is above it.
"""
import argparse
import os
import re
import statistics
import subprocess
import sys
import time


def run_once(cmd):
    start = time.perf_counter()
    proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    out = proc.stdout.read()
    err = proc.stderr.read()
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        sys.exit("%s failed (%d):\n%s%s" % (cmd[0], proc.returncode, out.decode(), err.decode()))
    triangles = re.search(rb"^triangles (\d+)$", out, re.M)
    inner = re.search(rb"^seconds ([0-9.]+)$", out, re.M)
    return (wall, usage.ru_maxrss / 1024.0, int(triangles.group(1)) if triangles else None,
            float(inner.group(1)) if inner else None)


def main():
    argv = sys.argv[1:]
    if argv.count("--") != 2:
        sys.exit(__doc__)
    first = argv.index("--")
    second = argv.index("--", first + 1)
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--label", action="append", default=[])
    parser.add_argument("--max-time-ratio", type=float)
    parser.add_argument("--max-memory-ratio", type=float)
    parser.add_argument("--memory-allowance-mib", type=float)
    parser.add_argument("--counts-may-differ", action="store_true")
    args = parser.parse_args(argv[:first])
    cmds = [argv[first + 1:second], argv[second + 1:]]
    labels = (args.label + ["A", "B"])[:2]

    walls, rss, counts, inners = [[], []], [[], []], [set(), set()], [[], []]
    for round_ in range(args.rounds):
        order = (0, 1) if round_ % 2 == 0 else (1, 0)
        for which in order:
            wall, peak, triangles, inner = run_once(cmds[which])
            walls[which].append(wall)
            inners[which].append(inner)
            rss[which].append(peak)
            counts[which].add(triangles)
    if args.counts_may_differ:
        print("triangles: %s %s, %s %s" % (labels[0], sorted(counts[0]), labels[1], sorted(counts[1])))
    elif counts[0] != counts[1]:
        sys.exit("the programs disagree on the triangle count: %s %s, %s %s" %
                 (labels[0], sorted(counts[0]), labels[1], sorted(counts[1])))

    width = max(len(label) for label in labels)
    for which in (0, 1):
        print("%-*s  wall %.3f s (median of %d; %s)  peak memory %.1f MiB" %
              (width, labels[which], statistics.median(walls[which]), args.rounds,
               " ".join("%.3f" % w for w in walls[which]), statistics.median(rss[which])))
    time_ratio = statistics.median(a / b for a, b in zip(walls[0], walls[1]))
    memory_ratio = statistics.median(a / b for a, b in zip(rss[0], rss[1]))
    print("%s / %s: wall time %.2fx, peak memory %.2fx (medians of the paired ratios)" %
          (labels[0], labels[1], time_ratio, memory_ratio))
    if all(v is not None for v in inners[0] + inners[1]):
        # What each program reports for the read itself, without its start and exit.
        print("the import itself (as each program times it): %s %.4f s, %s %.4f s, %.2fx" %
              (labels[0], statistics.median(inners[0]), labels[1], statistics.median(inners[1]),
               statistics.median(a / b for a, b in zip(inners[0], inners[1]))))
    failed = False
    if args.memory_allowance_mib is not None:
        limit = statistics.median(rss[1]) + args.memory_allowance_mib
        print("%s peak memory %.1f MiB against %s's plus %.1f MiB: %.1f MiB" %
              (labels[0], statistics.median(rss[0]), labels[1], args.memory_allowance_mib, limit))
        if statistics.median(rss[0]) > limit:
            print("peak memory is above the target")
            failed = True
    if args.max_time_ratio is not None and time_ratio > args.max_time_ratio:
        print("wall-time ratio %.2f is above the target %.2f" % (time_ratio, args.max_time_ratio))
        failed = True
    if args.max_memory_ratio is not None and memory_ratio > args.max_memory_ratio:
        print("peak-memory ratio %.2f is above the target %.2f" % (memory_ratio, args.max_memory_ratio))
        failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
