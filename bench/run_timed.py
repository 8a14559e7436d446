#!/usr/bin/python3
"""bench/run_timed.py OUT -- CMD...: runs CMD and appends "<wall s> <cpu s>" to OUT.

CPU is the user and system time of CMD and of every process it waited for
(from wait4). CMD's output goes to this program's; its exit status is this
program's own.
"""
import os
import subprocess
import sys
import time


def main(argv):
    if len(argv) < 3 or argv[1] != "--":
        print(__doc__.strip().splitlines()[0], file=sys.stderr)
        return 2
    start = time.perf_counter()
    proc = subprocess.Popen(argv[2:])
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    with open(argv[0], "a") as out:
        out.write("%.4f %.4f\n" % (wall, usage.ru_utime + usage.ru_stime))
    return os.waitstatus_to_exitcode(status)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
