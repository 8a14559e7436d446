#!/usr/bin/env python3
"""A cloud machine's unattended run end to end: kelvo -Cloud signs in as the
installation's render node, takes the profile of the user the job package
names, renders the still into the cloud render folder, uploads the PNG to
the local S3 server under Users/<uid>/Renders/<date>/<time>_<file> and only
then quits with 0. A run whose renders cannot go up, or that has no render
node to sign in as, ends with 1 and says why.

    cloud-render.py <build folder> <source folder>
"""

import json
import os
import re
import socket
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kelvo_services  # noqa: E402

BUILD, ROOT, KELVO, _, _, MODEL = kelvo_services.paths(sys.argv)
RUN_LIMIT_SECONDS = 300
BUCKET = "user-data"
OWNER_UID = "owner-of-the-job"
NODE = {"email": "node@example.test", "password": "node-password", "token": "node-session", "uid": "render-node-1",
        "RenderNode": True, "profile": {"defSettings": {}, "entSettings": {}, "usrSettings": {"uid": "render-node-1"}}}
OWNER = {"email": "owner@example.test", "password": "owner-password", "token": "owner-session", "uid": OWNER_UID,
         "profile": {"defSettings": {}, "entSettings": {}, "usrSettings": {"uid": OWNER_UID, "Company": "Local"}}}

# Owners whose uid would put the render outside their own prefix.
HOSTILE_UIDS = ["../../victim", "a/b"]
HOSTILE_OWNERS = [{"email": "hostile%d@example.test" % i, "password": "pw", "token": "hostile-session-%d" % i,
                   "uid": uid, "profile": {"defSettings": {}, "entSettings": {}, "usrSettings": {"uid": uid}}}
                  for i, uid in enumerate(HOSTILE_UIDS)]

WORK = tempfile.mkdtemp(prefix="kelvo-cloud-render.")
failures = []


def job_package(folder, uid=OWNER_UID):
    return {"uid": uid, "Company": "Local",
            "Renderings": [{"Name": "Cloud", "Type": "Still", "OutputFile": os.path.join(folder, "Cloud.png"),
                            "Resolution": [96, 54],
                            "Settings": {"ModelFile": MODEL, "CurrentScene": "SceneHDR:HDR",
                                         "CurrentHDR": "SceneHDR:Studio"}}]}


def environment(url, ca, s3, folder, endpoint=None, node=True, extra=None):
    env = dict(os.environ)
    for name in ("KELVO_INSTALLATION_SETTINGS", "KELVO_PASS_PHRASE", "KELVO_RENDER_NODE_USER",
                 "KELVO_RENDER_NODE_PASSWORD"):
        env.pop(name, None)
    tmp = os.path.join(folder, "tmp")
    os.makedirs(tmp)
    env.update({"KELVO_ACCOUNT_API_BASE_URL": url, "KELVO_HTTP_CA_FILE": ca,
                "KELVO_SAVED_DIR": os.path.join(folder, "Saved") + "/",
                "KELVO_USER_CONFIG_DIR": os.path.join(folder, "UserConfig") + "/",
                # The cloud render folder lies in the private temporary folder of this run.
                "TMPDIR": tmp,
                "KELVO_STORAGE_ENDPOINT": endpoint or s3.endpoint, "KELVO_STORAGE_USER_DATA_BUCKET": BUCKET,
                "KELVO_STORAGE_ACCESS_KEY_ID": s3.ACCESS_KEY_ID, "KELVO_STORAGE_SECRET_ACCESS_KEY": s3.secret})
    env.update(extra or {})
    if node:
        env.update({"KELVO_RENDER_NODE_USER": NODE["email"], "KELVO_RENDER_NODE_PASSWORD": NODE["password"]})
    return env


def run(name, folder, env, uid=OWNER_UID):
    settings = os.path.join(folder, "API.json")
    with open(settings, "w") as f:
        json.dump(job_package(folder, uid), f)
    started = time.monotonic()
    try:
        proc = subprocess.run([KELVO, "-Cloud", "-Settings=" + settings], env=env, cwd=ROOT,
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=RUN_LIMIT_SECONDS)
    except subprocess.TimeoutExpired:
        failures.append("%s: still running after %d s" % (name, RUN_LIMIT_SECONDS))
        return None
    out, err = proc.stdout.decode(errors="replace"), proc.stderr.decode(errors="replace")
    print("%-36s exit %d  %5.1f s" % (name, proc.returncode, time.monotonic() - started))
    return proc.returncode, out, err


def fail(name, why, result):
    code, out, err = result
    failures.append("%s: %s (exit %d)\n--- stdout\n%s--- stderr\n%s" % (name, why, code, out[-3000:], err[-6000:]))


def renders_go_up(url, ca, s3):
    name = "renders are uploaded before quit"
    folder = os.path.join(WORK, "uploaded")
    os.makedirs(folder)
    result = run(name, folder, environment(url, ca, s3, folder))
    if result is None:
        return
    if result[0] != 0:
        return fail(name, "the run did not end with 0", result)
    keys = s3.keys(BUCKET, "Users/", WORK)
    pattern = r"^Users/%s/Renders/\d{4}\.\d\d\.\d\d/\d\d\.\d\d\.\d\d(_1)?_Cloud\.png$" % re.escape(OWNER_UID)
    if not keys or len(keys) != 1 or not re.match(pattern, keys[0]):
        return fail(name, "the bucket holds %r, not one key like %s" % (keys, pattern), result)
    png = os.path.join(folder, "uploaded.png")
    if not s3.get(BUCKET, keys[0], png):
        return fail(name, "the uploaded render cannot be read back", result)
    check = subprocess.run([sys.executable, os.path.join(ROOT, "app", "tests", "check_png.py"), png, "96", "54"],
                           capture_output=True, text=True)
    if check.returncode != 0:
        return fail(name, "the uploaded PNG is not the render: " + check.stdout + check.stderr, result)
    if os.path.exists(os.path.join(folder, "Cloud.png")):
        fail(name, "the job's own folder was written on a cloud machine", result)
    if os.path.exists(os.path.join(folder, "Saved", "SaveGames")):
        fail(name, "a cloud machine wrote a local user file", result)
    if any("Aws" in dirs for _, dirs, _ in os.walk(os.path.join(folder, "tmp"))):
        fail(name, "the cloud download folder was left behind after a good upload", result)


def render_kept(folder):
    kept = [os.path.join(d, f) for d, _, files in os.walk(os.path.join(folder, "tmp")) for f in files]
    return None if any(k.endswith("/Cloud.png") for k in kept) else "the render that did not go up was deleted"


class TrickleServer:
    """Answers every request with a 200 whose body comes two bytes a second:
    never slow enough for a stall limit, never done."""

    def __init__(self):
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(8)
        self.endpoint = "http://127.0.0.1:%d" % self.sock.getsockname()[1]
        self.stopping = threading.Event()
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while not self.stopping.is_set():
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            threading.Thread(target=self._serve, args=(conn,), daemon=True).start()

    def _serve(self, conn):
        with conn:
            try:
                conn.settimeout(1)
                conn.recv(65536)
                conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n")
                while not self.stopping.wait(0.5):
                    conn.sendall(b"t")
            except OSError:
                pass

    def stop(self):
        self.stopping.set()
        self.sock.close()


def nothing_outside_the_bucket(s3):
    def check(folder):
        stray = [os.path.join(d, f) for d, _, files in os.walk(os.path.join(WORK, "s3-data")) for f in files
                 if "victim" in os.path.join(d, f) or "/a/b" in os.path.join(d, f)]
        keys = s3.keys(BUCKET, "", WORK) or []
        wrong = [k for k in keys if not k.startswith("Users/%s/" % OWNER_UID)]
        if stray or wrong:
            return "the render went where its uid pointed: %r %r" % (stray, wrong)
        return render_kept(folder)
    return check


def runs_that_fail(url, ca, s3):
    # A port nothing listens on: every put is refused at once.
    dead = "http://127.0.0.1:9"
    trickle = TrickleServer()
    # A short allowance keeps the trickle case quick; the default is a minute.
    quick = {"KELVO_STORAGE_TRANSFER_TIMEOUT": "2", "KELVO_STORAGE_FLOOR_RATE": "100000"}
    cases = [
        ("a storage server that trickles", dict(endpoint=trickle.endpoint, extra=quick), OWNER_UID,
         r"^kelvo: 1 render file\(s\) could not be uploaded", render_kept),
    ] + [
        # Refused at the upload or earlier with the profile: either way nothing goes up and the run fails.
        ("an owner uid %r" % uid, {}, uid, r"^kelvo: ", nothing_outside_the_bucket(s3)) for uid in HOSTILE_UIDS
    ] + [
        ("renders that cannot go up", dict(endpoint=dead), OWNER_UID, r"^kelvo: 1 render file\(s\) could not be uploaded",
         render_kept),
        ("no render node set up", dict(node=False), OWNER_UID,
         r"^kelvo: a cloud machine signs in as the installation's render node", None),
    ]
    for index, (name, settings, uid, expect, check) in enumerate(cases):
        folder = os.path.join(WORK, "failing-%d" % index)
        os.makedirs(folder)
        result = run(name, folder, environment(url, ca, s3, folder, **settings), uid)
        if result is None:
            continue
        if result[0] != 1 or not re.search(expect, result[2], re.M):
            fail(name, "no failure line matching %r" % expect, result)
        elif check and check(folder):
            fail(name, check(folder), result)
    trickle.stop()


def main():
    users = os.path.join(WORK, "users.json")
    with open(users, "w") as f:
        json.dump({"users": [NODE, OWNER] + HOSTILE_OWNERS}, f)
    service, url, ca = kelvo_services.start_account_service(BUILD, ROOT, WORK, users)
    s3 = kelvo_services.S3Server(ROOT, WORK, [BUCKET])
    try:
        renders_go_up(url, ca, s3)
        runs_that_fail(url, ca, s3)
    finally:
        s3.stop()
        kelvo_services.stop(service)
    return kelvo_services.report(failures)


if __name__ == "__main__":
    kelvo_services.run_main(main, WORK)
