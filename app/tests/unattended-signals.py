#!/usr/bin/env python3
"""An unattended still whose PNG cannot be written to the end: under a
file-size limit the write fails with its reason and the run ends with 1, and
a SIGTERM while the PNG is being written ends the run with 143; neither leaves
the PNG's temporary file behind. The SIGTERM lands mid-write for certain:
strace holds every fsync (the write's last step before its rename) for a few
seconds, and the signal goes as soon as the temporary file is there.

    unattended-signals.py <build folder> <source folder>
"""

import glob
import json
import os
import re
import resource
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kelvo_services  # noqa: E402

BUILD, ROOT, KELVO, REMEMBER, USERS, MODEL = kelvo_services.paths(sys.argv)
RUN_LIMIT_SECONDS = 240
# Far below the PNG of a 1280x720 still, far above anything else the run writes.
FILE_SIZE_LIMIT = 48 * 1024
FSYNC_HOLD_MICROSECONDS = 2500000

WORK = tempfile.mkdtemp(prefix="kelvo-signals.")
DEMO = json.load(open(USERS))["users"][0]
PASS_PHRASE = "signals-pass-phrase-of-31-char!"
failures = []


def prepare(name, url, ca):
    folder = os.path.join(WORK, name)
    saved = os.path.join(folder, "Saved") + "/"
    os.makedirs(saved)
    kelvo_services.remember_user(REMEMBER, DEMO["email"], DEMO["password"],
                                 dict(os.environ, KELVO_SAVED_DIR=saved, KELVO_PASS_PHRASE=PASS_PHRASE))
    out = os.path.join(folder, "Renders")
    os.makedirs(out)
    settings = os.path.join(folder, "s.json")
    with open(settings, "w") as f:
        json.dump({"Renderings": [{"Name": "Vase", "Type": "Still", "OutputFile": os.path.join(out, "Vase.png"),
                                   "Resolution": [1280, 720],
                                   "Settings": {"ModelFile": MODEL, "CurrentScene": "SceneHDR:HDR",
                                                "CurrentHDR": "SceneHDR:Studio"}}]}, f)
    env = dict(os.environ)
    env.pop("KELVO_INSTALLATION_SETTINGS", None)
    env.update({"KELVO_ACCOUNT_API_BASE_URL": url, "KELVO_HTTP_CA_FILE": ca, "KELVO_SAVED_DIR": saved,
                "KELVO_PASS_PHRASE": PASS_PHRASE, "KELVO_USER_CONFIG_DIR": os.path.join(folder, "UserConfig") + "/"})
    return out, settings, env


def leftovers(out):
    return sorted(os.listdir(out))


def check(name, code, expect_code, err, expect_line, out, took):
    problems = []
    if code != expect_code:
        problems.append("exit status %d, not %d" % (code, expect_code))
    if not re.search(expect_line, err, re.M):
        problems.append("no line matching %r" % expect_line)
    if leftovers(out):
        problems.append("the render folder holds %r" % leftovers(out))
    print("%-44s %-6s %5.1f s" % (name, "ok" if not problems else "FAILED", took))
    if problems:
        failures.append("%s: %s\n--- stderr\n%s" % (name, "; ".join(problems), err[-5000:]))


def file_size_limit(url, ca):
    name = "a PNG past the file-size limit"
    out, settings, env = prepare("fsize", url, ca)

    def limit():
        resource.setrlimit(resource.RLIMIT_FSIZE, (FILE_SIZE_LIMIT, resource.RLIM_INFINITY))

    started = time.monotonic()
    proc = subprocess.run([KELVO, "-Settings=" + settings], env=env, cwd=ROOT, stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=RUN_LIMIT_SECONDS, preexec_fn=limit)
    err = proc.stderr.decode(errors="replace") + proc.stdout.decode(errors="replace")
    check(name, proc.returncode, 1, err, r"File too large", out, time.monotonic() - started)
    if not re.search(r"^kelvo: a render job failed", err, re.M):
        failures.append("%s: the run does not say that its job failed\n%s" % (name, err[-3000:]))


def strace_usable():
    try:
        return subprocess.run(["strace", "-qq", "-o", "/dev/null", "true"], capture_output=True).returncode == 0
    except OSError:
        return False


def traced_child(pid):
    """The process strace started (its only child)."""
    try:
        return int(open("/proc/%d/task/%d/children" % (pid, pid)).read().split()[0])
    except (OSError, IndexError):
        return int(subprocess.run(["pgrep", "-P", str(pid)], capture_output=True, text=True).stdout.split()[0])


def sigterm_mid_write(url, ca):
    name = "a SIGTERM while the PNG is written"
    if not strace_usable():
        print("%-44s skipped: strace cannot trace here" % name)
        return
    out, settings, env = prepare("sigterm", url, ca)
    # LeakSanitizer cannot work under ptrace; the rest of ASan can.
    env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS", ""), "detect_leaks=0"]))
    started = time.monotonic()
    tracer = subprocess.Popen(["strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=fsync", "-e",
                               "inject=fsync:delay_enter=%d" % FSYNC_HOLD_MICROSECONDS, KELVO,
                               "-Settings=" + settings], env=env, cwd=ROOT, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    kelvo = None
    deadline = started + RUN_LIMIT_SECONDS
    while time.monotonic() < deadline and tracer.poll() is None:
        if glob.glob(os.path.join(out, ".Vase.png.*.part")):
            kelvo = traced_child(tracer.pid)
            os.kill(kelvo, signal.SIGTERM)
            break
        time.sleep(0.01)
    try:
        stdout, stderr = tracer.communicate(timeout=max(1, deadline - time.monotonic()))
    except subprocess.TimeoutExpired:
        tracer.kill()
        stdout, stderr = tracer.communicate()
        failures.append("%s: still running after %d s" % (name, RUN_LIMIT_SECONDS))
        return
    err = stderr.decode(errors="replace") + stdout.decode(errors="replace")
    if kelvo is None:
        failures.append("%s: no temporary PNG file was ever seen (exit %d)\n%s" % (name, tracer.returncode,
                                                                                  err[-3000:]))
        return
    # strace ends with the status of what it traced.
    check(name, tracer.returncode, 128 + signal.SIGTERM, err, r"^kelvo: stopped by SIGTERM", out,
          time.monotonic() - started)


def main():
    service, url, ca = kelvo_services.start_account_service(BUILD, ROOT, WORK, USERS)
    try:
        file_size_limit(url, ca)
        sigterm_mid_write(url, ca)
    finally:
        kelvo_services.stop(service)
    return kelvo_services.report(failures)


if __name__ == "__main__":
    kelvo_services.run_main(main, WORK)
