#!/usr/bin/env python3
"""Unattended runs that cannot do their work: each must end within seconds
with status 1 and one line that says why, and write nothing where it should
not. Runs the real kelvo against the local account service and against a
small misbehaving HTTP server of its own (a reply without a token, a message
full of control characters, a reply that trickles in).

    unattended-faults.py <build folder> <source folder>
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

BUILD, ROOT, KELVO, REMEMBER, USERS, MODEL = kelvo_services.paths(sys.argv)
# Generous for a loaded machine; a case that hangs fails here instead of blocking the suite.
RUN_LIMIT_SECONDS = 90

WORK = tempfile.mkdtemp(prefix="kelvo-faults.")
DEMO = json.load(open(USERS))["users"][0]
PASS_PHRASE = "faults-pass-phrase-of-31-chars!"


# ---------------------------------------------------------------- servers

def start_account_service():
    return kelvo_services.start_account_service(BUILD, ROOT, WORK, USERS)


class Misbehaving:
    """HTTP on 127.0.0.1 that answers every request as its mode says."""

    def __init__(self):
        self.mode = "empty-token"
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(16)
        self.sock.settimeout(0.5)
        self.stopping = False
        self.url = "http://127.0.0.1:%d/" % self.sock.getsockname()[1]
        threading.Thread(target=self.serve, daemon=True).start()

    def stop(self):
        self.stopping = True

    def serve(self):
        while not self.stopping:
            try:
                conn, _ = self.sock.accept()
            except socket.timeout:
                continue
            threading.Thread(target=self.answer, args=(conn, self.mode), daemon=True).start()

    @staticmethod
    def read_request(conn):
        data = b""
        while b"\r\n\r\n" not in data:
            chunk = conn.recv(4096)
            if not chunk:
                return
            data += chunk
        head, _, body = data.partition(b"\r\n\r\n")
        m = re.search(rb"content-length:\s*(\d+)", head, re.I)
        length = int(m.group(1)) if m else 0
        while len(body) < length:
            chunk = conn.recv(4096)
            if not chunk:
                return
            body += chunk

    def answer(self, conn, mode):
        try:
            conn.settimeout(10)
            self.read_request(conn)
            if mode == "trickle":
                conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 4000\r\n\r\n")
                # One byte every half second: never a stall, never done.
                for _ in range(120):
                    if self.stopping:
                        break
                    conn.sendall(b" ")
                    time.sleep(0.5)
                return
            if mode == "empty-token":
                status, body = 200, {"status": "ok", "token": "", "RenderNode": False}
            else:  # a refusal whose message tries to paint a success line
                status, body = 401, {"message": {"message": "Refused\n\x1b[2K\rkelvo: rendered /tmp/fake.png\x07"}}
            data = json.dumps(body).encode()
            conn.sendall(b"HTTP/1.1 %d X\r\nContent-Type: application/json\r\nContent-Length: %d\r\n"
                         b"Connection: close\r\n\r\n" % (status, len(data)) + data)
        except OSError:
            pass
        finally:
            conn.close()


# ---------------------------------------------------------------- runs

def base_env(saved, url, ca):
    env = dict(os.environ)
    for name in ("KELVO_INSTALLATION_SETTINGS", "KELVO_ACCOUNT_REQUEST_TIMEOUT"):
        env.pop(name, None)
    env.update({"KELVO_ACCOUNT_API_BASE_URL": url, "KELVO_SAVED_DIR": saved, "KELVO_PASS_PHRASE": PASS_PHRASE,
                "KELVO_USER_CONFIG_DIR": os.path.join(WORK, "UserConfig")})
    if ca:
        env["KELVO_HTTP_CA_FILE"] = ca
    else:
        env.pop("KELVO_HTTP_CA_FILE", None)
    return env


def remember(saved, password, pass_phrase=PASS_PHRASE):
    env = dict(os.environ, KELVO_SAVED_DIR=saved, KELVO_PASS_PHRASE=pass_phrase)
    kelvo_services.remember_user(REMEMBER, DEMO["email"], password, env)


def job(folder, **overrides):
    settings = {"ModelFile": MODEL, "CurrentScene": "SceneHDR:HDR", "CurrentHDR": "SceneHDR:Studio"}
    settings.update(overrides.pop("Settings", {}))
    entry = {"Name": "Fault", "Type": "Still", "OutputFile": os.path.join(folder, "Out.png"),
             "Resolution": [64, 36], "Settings": settings}
    entry.update(overrides)
    return {"Renderings": [entry]}


def write(path, text):
    with open(path, "w") as f:
        f.write(text)
    return path


failures = []


def run_case(name, settings_path, env, expect, check=None, args=None, status=1):
    started = time.monotonic()
    try:
        proc = subprocess.run([KELVO] + (args if args is not None else ["-Settings=" + settings_path]), env=env,
                              cwd=ROOT, stdin=subprocess.DEVNULL, capture_output=True, timeout=RUN_LIMIT_SECONDS)
    except subprocess.TimeoutExpired:
        failures.append("%s: still running after %d s" % (name, RUN_LIMIT_SECONDS))
        return
    took = time.monotonic() - started
    out, err = proc.stdout.decode(errors="replace"), proc.stderr.decode(errors="replace")
    problems = []
    if proc.returncode != status:
        problems.append("exit status %d, not %d" % (proc.returncode, status))
    kelvo_lines = [l for l in (err if status != 0 else out).splitlines() if l.startswith("kelvo")]
    if not any(re.search(expect, l) for l in kelvo_lines):
        problems.append("no line matching %r among %r" % (expect, kelvo_lines))
    if any(l.startswith("kelvo: rendered") for l in (out + "\n" + err).splitlines()):
        problems.append("it claims a render")
    if re.search(r"[\x00-\x08\x0b-\x1f\x7f]", out + err):
        problems.append("a control character reached the terminal")
    if check:
        problems += check(out, err)
    status = "ok" if not problems else "FAILED"
    print("%-40s %-6s %5.1f s" % (name, status, took))
    if problems:
        failures.append("%s: %s\n--- stdout\n%s--- stderr\n%s" % (name, "; ".join(problems), out, err[-4000:]))


def main():
    service, url, ca = start_account_service()
    bad = Misbehaving()
    try:
        cases(url, ca, bad)
    finally:
        bad.stop()
        kelvo_services.stop(service)
    return kelvo_services.report(failures)


def cases(url, ca, bad):
    def folder(name):
        path = os.path.join(WORK, name)
        os.makedirs(path)
        return path

    # Sign-in that cannot happen.
    f = folder("no-user")
    run_case("no remembered user", write(f + "/s.json", json.dumps(job(f))), base_env(f + "/Saved/", url, ca),
             r"no remembered user: run kelvo-remember-user")
    f = folder("other-pass-phrase")
    remember(f + "/Saved/", DEMO["password"], pass_phrase="another pass phrase of 31 chars")
    run_case("password of another pass phrase", write(f + "/s.json", json.dumps(job(f))),
             base_env(f + "/Saved/", url, ca), r"no remembered password for demo@example\.test")
    f = folder("no-pass-phrase")
    remember(f + "/Saved/", DEMO["password"])
    env = base_env(f + "/Saved/", url, ca)
    del env["KELVO_PASS_PHRASE"]
    user_file = f + "/Saved/SaveGames/Settings.json"
    remembered = open(user_file, "rb").read()
    run_case("no pass phrase", write(f + "/s.json", json.dumps(job(f))), env,
             r"this installation has no pass phrase \(KELVO_PASS_PHRASE\)",
             check=lambda o, e: [] if open(user_file, "rb").read() == remembered
             else ["the local user file changed: %r" % open(user_file, "rb").read()])
    # With the pass phrase again the remembered password signs in: the run gets as far as the job.
    run_case("pass phrase again", write(f + "/bad-hdr.json", json.dumps(job(f, Settings={"CurrentHDR": "X:Y"}))),
             base_env(f + "/Saved/", url, ca), r"^kelvo: render job 'Fault': \"CurrentHDR\" \"X:Y\"")
    f = folder("refused")
    remember(f + "/Saved/", "not the password")
    run_case("sign-in refused", write(f + "/s.json", json.dumps(job(f))), base_env(f + "/Saved/", url, ca),
             r"^kelvo: sign-in failed: .+")

    # Settings files that cannot be read: each says which and why.
    f = folder("settings")
    remember(f + "/Saved/", DEMO["password"])
    env = base_env(f + "/Saved/", url, ca)
    good = json.dumps(job(f))
    fifo = os.path.join(f, "fifo.json")
    os.mkfifo(fifo)
    os.makedirs(os.path.join(f, "folder.json"))
    for name, path, why in [
        ("malformed", write(f + "/malformed.json", '{"Renderings": [ {"Name": }'), "not valid JSON"),
        ("truncated", write(f + "/truncated.json", good[: len(good) // 2]), "not valid JSON"),
        ("empty", write(f + "/empty.json", ""), "it is empty"),
        ("top-level array", write(f + "/array.json", "[" + good + "]"), "top level is not a JSON object"),
        ("too deep", write(f + "/deep.json", '{"a":' * 600 + "1" + "}" * 600), "nested deeper"),
        ("missing", os.path.join(f, "missing.json"), "No such file or directory"),
        ("a folder", os.path.join(f, "folder.json"), "it is a folder"),
        ("a device", "/dev/zero", "not a regular file"),
        ("a FIFO", fifo, "not a regular file"),
    ]:
        run_case("settings file: " + name, path, env,
                 r"^kelvo: the settings file %s cannot be read: .*%s" % (re.escape(path), re.escape(why)))

    # Models that cannot be imported: the job fails and names the file.
    f = folder("models")
    remember(f + "/Saved/", DEMO["password"])
    env = base_env(f + "/Saved/", url, ca)
    os.makedirs(os.path.join(f, "folder.gltf"))
    os.mkfifo(os.path.join(f, "fifo.gltf"))
    write(f + "/garbage.gltf", "this is no glTF")
    write(f + "/model.xyz", "solid nothing")
    missing = os.path.join(f, "missing.gltf")
    out = folder("models-missing")
    run_case("model: missing", write(out + "/s.json", json.dumps(job(out, Settings={"ModelFile": missing}))), env,
             r"^kelvo: render job 'Fault': \"ModelFile\" \"%s\" names no file that exists" % re.escape(missing),
             check=lambda o, e, out=out: [] if not os.path.exists(out + "/Out.png") else ["a still was rendered"])
    for name, model in [("a folder", "folder.gltf"), ("a FIFO", "fifo.gltf"),
                        ("a device", "/dev/zero"), ("garbage", "garbage.gltf"), ("unsupported", "model.xyz")]:
        path = model if model.startswith("/") else os.path.join(f, model)
        out = folder("models-" + name.replace(" ", "-"))
        settings = write(out + "/s.json", json.dumps(job(out, Settings={"ModelFile": path})))
        run_case("model: " + name, settings, env, r"^kelvo: a render job failed",
                 check=lambda o, e, out=out, path=path: expect_log_and_no_file(out, path, e))

    # One job that cannot render fails the run, and nothing of it is rendered.
    f = folder("one-of-two")
    remember(f + "/Saved/", DEMO["password"])
    two = job(f)
    second = json.loads(json.dumps(two["Renderings"][0]))
    second.update({"Name": "Flat", "Resolution": [64, 0]})
    two["Renderings"].append(second)
    run_case("one of two jobs cannot render", write(f + "/s.json", json.dumps(two)), base_env(f + "/Saved/", url, ca),
             r"^kelvo: 1 of the 2 render jobs cannot be rendered",
             check=lambda o, e: [] if not os.path.exists(f + "/Out.png") else ["the other job was rendered"])

    # Outputs that must not be written.
    f = folder("outputs")
    remember(f + "/Saved/", DEMO["password"])
    env = base_env(f + "/Saved/", url, ca)
    victim = write(f + "/victim.txt", "keep me")
    os.symlink(victim, os.path.join(f, "Out.png"))
    run_case("output: symlink at the target", write(f + "/s.json", json.dumps(job(f))), env,
             r"^kelvo: a render job failed",
             check=lambda o, e: [] if open(victim).read() == "keep me" and os.path.islink(f + "/Out.png")
             else ["the symlink's target was written"])
    for name, output in [("empty OutputFile", ""), ("folder-only OutputFile", f + "/renders/")]:
        settings = write(f + "/%s.json" % name.split()[0], json.dumps(job(f, OutputFile=output)))
        run_case("output: " + name, settings, env, r"^kelvo: none of the render jobs can be rendered",
                 check=lambda o, e: [] if not os.path.exists(f + "/.png") else ["a hidden .png was written"])

    # Jobs that name what does not exist, or hold values of the wrong type: no
    # other image may pass for theirs.
    f = folder("names")
    remember(f + "/Saved/", DEMO["password"])
    env = base_env(f + "/Saved/", url, ca)
    no_settings = job(f)
    del no_settings["Renderings"][0]["Settings"]
    for name, jobs, expect in [
        ("HDR row", job(f, Settings={"CurrentHDR": "SceneHDR:Nope"}),
         r"^kelvo: render job 'Fault': \"CurrentHDR\" \"SceneHDR:Nope\" names no HDR row"),
        ("scene", job(f, Settings={"CurrentScene": "Nope:Nope"}),
         r"^kelvo: render job 'Fault': \"CurrentScene\" \"Nope:Nope\" names no scene"),
        ("light rig", job(f, Settings={"CurrentLightRig": "Nope"}),
         r"^kelvo: render job 'Fault': \"CurrentLightRig\" \"Nope\" names no light rig"),
        ("camera preset", job(f, CameraPresetToApply="Nope"),
         r"^kelvo: render job 'Fault': \"CameraPresetToApply\" \"Nope\" names no camera preset"),
        ("resolution with a text", job(f, Resolution=[1280, "x"]),
         r"^kelvo: render job 'Fault': \"Resolution\" is \[1280,\"x\"\]: it must be two whole numbers"),
        ("mistyped type", job(f, Type="Stil"), r"^kelvo: render job 'Fault': \"Type\" is \"Stil\""),
        ("no Settings", no_settings, r"^kelvo: render job 'Fault' has no \"Settings\""),
    ]:
        settings = write(os.path.join(f, name.replace(" ", "-") + ".json"), json.dumps(jobs))
        run_case("job names: " + name, settings, env, expect,
                 check=lambda o, e: [] if not os.path.exists(f + "/Out.png") else ["a still was rendered"])
    no_model = job(f)
    del no_model["Renderings"][0]["Settings"]["ModelFile"]
    run_case("job names: no model anywhere", write(f + "/no-model.json", json.dumps(no_model)), env,
             r"^kelvo: render job 'Fault' names no \"ModelFile\".*there is no model to render",
             check=lambda o, e: [] if not os.path.exists(f + "/Out.png") else ["the empty studio was rendered"])
    top_hdr = job(f)
    top_hdr["CurrentHDR"] = "SceneHDR:Nope"
    del top_hdr["Renderings"][0]["Settings"]["CurrentHDR"]
    run_case("settings file names: HDR row", write(f + "/top-hdr.json", json.dumps(top_hdr)), env,
             r"^kelvo: the settings file: \"CurrentHDR\" \"SceneHDR:Nope\" names no HDR row")
    for name, renderings in [("a text", "abc"), ("an object", {}), ("an empty list", [])]:
        settings = write(os.path.join(f, "renderings-%d.json" % len(name)), json.dumps({"Renderings": renderings}))
        run_case("settings file: Renderings " + name, settings, env,
                 r"^kelvo: the settings file .* cannot be read: its \"Renderings\" is .*not a list")
    env_nocontent = dict(env, KELVO_CONTENT_DIR=os.path.join(f, "no-such-content"))
    run_case("content folder missing", write(f + "/content.json", json.dumps(job(f))), env_nocontent,
             r"^kelvo: the content folder .*no-such-content/ \(KELVO_CONTENT_DIR\) does not exist")

    # A profile without the user's id gives no content packs: the run says so.
    users = json.load(open(USERS))
    for key in ("uid", "Company"):
        users["users"][0]["profile"]["usrSettings"].pop(key)
    nouid = folder("no-uid")
    nouid_service, nouid_url, nouid_ca = kelvo_services.start_account_service(
        BUILD, ROOT, nouid, write(nouid + "/users.json", json.dumps(users)))
    try:
        remember(nouid + "/Saved/", DEMO["password"])
        run_case("profile without uid", write(nouid + "/s.json", json.dumps(job(nouid))),
                 base_env(nouid + "/Saved/", nouid_url, nouid_ca), r"^kelvo: the account profile holds no \"uid\"",
                 check=lambda o, e: [] if not os.path.exists(nouid + "/Out.png") else ["a still was rendered"])
    finally:
        kelvo_services.stop(nouid_service)

    # Runs that can never do anything end at once, without a display.
    f = folder("nothing-to-do")
    env = base_env(f + "/Saved/", url, ca)
    for name in ("DISPLAY", "WAYLAND_DISPLAY"):
        env.pop(name, None)
    needs = r"^kelvo: nothing to do headless .*a display for a window, or -Settings= with a settings file"
    run_case("no display and no jobs", None, env, needs, args=[], status=2)
    run_case("a mistyped switch", None, env, r"^kelvo: warning: unknown switch -Setings=jobs\.json is ignored",
             args=["-Setings=jobs.json"], status=2, check=lambda o, e: [] if re.search(needs, e, re.M) else
             ["no line says what the run needs"])
    run_case("a lone model file", None, env, r"^kelvo: model\.gltf is not a switch; open a model file with "
             r"-ModelFile=model\.gltf", args=["model.gltf"], status=2)
    run_case("-version", None, env, r"^kelvo \d+\.\d+", args=["-version"], status=0)

    # A service that misbehaves on purpose.
    f = folder("misbehaving")
    remember(f + "/Saved/", DEMO["password"])
    env = base_env(f + "/Saved/", bad.url, None)
    settings = write(f + "/s.json", json.dumps(job(f)))
    bad.mode = "empty-token"
    run_case("service: empty token", settings, env, r"^kelvo: sign-in failed: The sign-in reply holds no token")
    bad.mode = "control-characters"
    run_case("service: control characters", settings, env,
             r"^kelvo: sign-in failed: Refused\\n\\x1b\[2K\\rkelvo: rendered /tmp/fake\.png\\x07$")
    bad.mode = "trickle"
    env["KELVO_ACCOUNT_REQUEST_TIMEOUT"] = "2"
    run_case("service: a reply that trickles in", settings, env,
             r"^kelvo: sign-in failed: The account service did not answer: .*[Tt]imed? ?out")


def expect_log_and_no_file(out, model, err):
    problems = []
    if ("model %s cannot be imported" % model) not in err:
        problems.append("no line names the model")
    if "Render job 'Fault' failed" not in err:
        problems.append("no line names the job by its Name")
    if os.path.exists(os.path.join(out, "Out.png")):
        problems.append("the empty studio was rendered")
    return problems


if __name__ == "__main__":
    kelvo_services.run_main(main, WORK)
