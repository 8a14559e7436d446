#!/usr/bin/env python3
"""A user's session must not spoil the next run. Against the local account
service, which keeps the profile a session saves exactly as it was sent, a
headless session signs in with the remembered user, saves its profile and is
ended with SIGTERM; then an unattended still of the same user renders the
vase (not one flat colour) and the stored profile still names the user's id
and company. Twice, so that a profile written by a session that read a saved
profile is sound as well; the second still takes its model from the settings
file rather than from the job.

    session-then-still.py <build folder> <source folder>
"""

import json
import os
import signal
import ssl
import subprocess
import sys
import tempfile
import time
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kelvo_services  # noqa: E402

BUILD, ROOT, KELVO, REMEMBER, USERS, MODEL = kelvo_services.paths(sys.argv)
PASS_PHRASE = "session-pass-phrase-of-31-chars"
LIMIT_SECONDS = 120

WORK = tempfile.mkdtemp(prefix="kelvo-session.")
DEMO = json.load(open(USERS))["users"][0]


def env_for(url, ca):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY",
                                                            "KELVO_INSTALLATION_SETTINGS")}
    env.update({"KELVO_ACCOUNT_API_BASE_URL": url, "KELVO_HTTP_CA_FILE": ca, "KELVO_PASS_PHRASE": PASS_PHRASE,
                "KELVO_SAVED_DIR": os.path.join(WORK, "Saved") + "/",
                "KELVO_USER_CONFIG_DIR": os.path.join(WORK, "UserConfig")})
    return env


def control(url, ca, path, body=None, token=None):
    context = ssl.create_default_context(cafile=ca)
    headers = {"Content-Type": "application/json"}
    if token:
        headers["Authorization"] = "Bearer " + token
    request = urllib.request.Request(url + path, data=None if body is None else json.dumps(body).encode(),
                                     headers=headers)
    with urllib.request.urlopen(request, context=context, timeout=30) as reply:
        return json.loads(reply.read())


def profile_saves(url, ca):
    return [r for r in control(url, ca, "_control/requests") if r["path"] == "/auth/profile"]


def run_session(url, ca, env, log):
    """A headless session until it has saved its profile, then SIGTERM."""
    before = len(profile_saves(url, ca))
    proc = subprocess.Popen([KELVO, "-Headless", "-ExecCmds=KELVO.Still.HRes 320"], env=env, cwd=ROOT,
                            stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
    try:
        deadline = time.monotonic() + LIMIT_SECONDS
        while len(profile_saves(url, ca)) == before and time.monotonic() < deadline and proc.poll() is None:
            time.sleep(0.2)
        saved = len(profile_saves(url, ca)) > before
        # Let a save still under way finish before the signal.
        time.sleep(1)
    finally:
        if proc.poll() is None:
            proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(timeout=60)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
    return saved


def run_still(env, out, log, model_at_top):
    doc = json.load(open(os.path.join(ROOT, "examples", "still-render.json")))
    job = doc["Renderings"][0]
    job["OutputFile"] = out
    job["Resolution"] = [320, 180]
    job["Settings"]["ModelFile"] = MODEL
    if model_at_top:
        # The settings file's own model serves a job that names none.
        doc["ModelFile"] = job["Settings"].pop("ModelFile")
    settings = os.path.join(WORK, "still.json")
    json.dump(doc, open(settings, "w"))
    proc = subprocess.run([KELVO, "-Settings=" + settings], env=env, cwd=ROOT, stdin=subprocess.DEVNULL,
                          stdout=log, stderr=subprocess.STDOUT, timeout=600)
    return proc.returncode


def main():
    service, url, ca = kelvo_services.start_account_service(BUILD, ROOT, WORK, USERS)
    failures = []
    try:
        env = env_for(url, ca)
        kelvo_services.remember_user(REMEMBER, DEMO["email"], DEMO["password"], env)
        for round_ in (1, 2):
            log_path = os.path.join(WORK, "round-%d.log" % round_)
            with open(log_path, "w") as log:
                if not run_session(url, ca, env, log):
                    failures.append("round %d: the session saved no profile" % round_)
                    continue
                stored = control(url, ca, "auth/me", {}, DEMO["token"])["usrSettings"]
                for key, want in (("uid", DEMO["uid"]), ("Company", "Local")):
                    if stored.get(key) != want:
                        failures.append("round %d: the saved profile's %r is %r, not %r"
                                        % (round_, key, stored.get(key), want))
                png = os.path.join(WORK, "Vase-%d.png" % round_)
                status = run_still(env, png, log, model_at_top=round_ == 2)
            text = open(log_path, errors="replace").read()
            if status != 0:
                failures.append("round %d: the still after the session ended with %d\n%s" % (round_, status,
                                                                                           text[-3000:]))
                continue
            check = subprocess.run([sys.executable, os.path.join(ROOT, "app", "tests", "check_png.py"), png, "320",
                                    "180"], capture_output=True, text=True)
            if check.returncode != 0:
                failures.append("round %d: the still does not show the vase: %s%s" % (round_, check.stdout,
                                                                                      check.stderr))
            print("round %d: %s" % (round_, "ok" if not failures else "FAILED"))
    finally:
        kelvo_services.stop(service)
    return kelvo_services.report(failures)


if __name__ == "__main__":
    kelvo_services.run_main(main, WORK)
