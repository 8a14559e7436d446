#!/usr/bin/env python3
"""Helper of bench/job-list-bench.sh.

  job_list_bench.py make N SETTINGS OUTDIR MODEL
      writes a settings file of N small stills of the same model, scene and
      HDR (the first one loads them, the others find them loaded)
  job_list_bench.py run REPORT N KELVO [ARGS...]
      runs kelvo, timing each "kelvo: rendered" line and sampling its memory,
      and writes the figures to REPORT as JSON
"""
import json
import subprocess
import sys
import time


def make(n, settings, outdir, model):
    jobs = []
    for i in range(n):
        jobs.append({"Name": "Job %d" % i, "Type": "Still", "OutputFile": "%s/job_%06d.png" % (outdir, i),
                     "Resolution": [32, 32], "AlphaMask": False,
                     "Settings": {"ModelFile": model, "CurrentScene": "SceneHDR:HDR", "CurrentHDR": "SceneHDR:Studio"}})
    with open(settings, "w") as f:
        json.dump({"Renderings": jobs}, f)


def status_kb(pid, field):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def run(report, n, argv):
    t0 = time.monotonic()
    proc = subprocess.Popen(argv, stdout=subprocess.PIPE, text=True, bufsize=1)
    times, rss, peak = [], {}, 0
    marks = {max(1, n // 10): "tenth", max(1, n * 9 // 10): "ninth_tenth"}
    for line in proc.stdout:
        if not line.startswith("kelvo: rendered "):
            continue
        times.append(time.monotonic())
        if len(times) in marks:
            rss[marks[len(times)]] = status_kb(proc.pid, "VmRSS")
        if len(times) == n:
            peak = status_kb(proc.pid, "VmHWM")
    status = proc.wait()
    end = time.monotonic()
    result = {"jobs": n, "rendered": len(times), "status": status, "total_s": end - t0}
    if times:
        result["first_png_s"] = times[0] - t0
        span = times[-1] - times[0]
        result["rate"] = (len(times) - 1) / span if span > 0 else 0.0
        k = max(2, len(times) // 10)
        first, last = times[:k], times[-k:]
        result["rate_first_tenth"] = (k - 1) / (first[-1] - first[0]) if first[-1] > first[0] else 0.0
        result["rate_last_tenth"] = (k - 1) / (last[-1] - last[0]) if last[-1] > last[0] else 0.0
        tenths = []
        for i in range(10):
            part = times[i * len(times) // 10:(i + 1) * len(times) // 10]
            tenths.append((len(part) - 1) / (part[-1] - part[0]) if len(part) > 1 and part[-1] > part[0] else 0.0)
        result["rate_per_tenth"] = tenths
    if "tenth" in rss and "ninth_tenth" in rss and n >= 10:
        result["kb_per_job"] = (rss["ninth_tenth"] - rss["tenth"]) / (n * 0.8)
    result["peak_mib"] = peak / 1024.0
    with open(report, "w") as f:
        json.dump(result, f)
    return status


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5])
    elif sys.argv[1] == "run":
        sys.exit(run(sys.argv[2], int(sys.argv[3]), sys.argv[4:]))
    else:
        sys.exit("usage: job_list_bench.py make|run ...")
