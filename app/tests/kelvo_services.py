"""The local service doubles the app tests run kelvo against: the account
service (tools/account-service) over TLS and the S3 server (tools/s3-server)
with signature checking, each on a free port of 127.0.0.1 and each ending when
its standard input closes, so neither outlives the test."""

import collections
import os
import re
import secrets
import shutil
import subprocess
import sys
import time
import urllib.parse

Paths = collections.namedtuple("Paths", "build root kelvo remember users model")


def paths(argv):
    """What a test finds from its arguments, <build folder> <source folder>: the two folders, kelvo,
    kelvo-remember-user, the demo users of the account service and the bundled vase."""
    build, root = (os.path.abspath(p) for p in argv[1:3])
    return Paths(build, root, os.path.join(build, "app", "kelvo"),
                 os.path.join(build, "tools", "remember-user", "kelvo-remember-user"),
                 os.path.join(root, "tools", "account-service", "demo-users.json"),
                 os.path.join(root, "examples", "models", "Vase", "Vase.gltf"))


def remember_user(remember, email, password, env):
    """Remembers the user in the saved folder env names, as kelvo-remember-user does for a person."""
    subprocess.run([remember, email], input=(password + "\n").encode(), env=env, check=True,
                   stdout=subprocess.DEVNULL)


def run_main(main, work):
    """Exits with main's status and removes the test's folder (kept, and named, with
    KELVO_KEEP_TEST_FILES set)."""
    try:
        sys.exit(main())
    finally:
        if os.environ.get("KELVO_KEEP_TEST_FILES"):
            print(work)
        else:
            shutil.rmtree(work, ignore_errors=True)


def _wait_for_line(proc, log, pattern, what):
    for _ in range(600):
        log.seek(0)
        m = re.search(pattern, log.read(), re.M)
        if m:
            return m
        if proc.poll() is not None:
            break
        time.sleep(0.05)
    log.seek(0)
    sys.exit("%s did not start:\n%s" % (what, log.read()))


def start_account_service(build, root, work, users):
    """Returns (process, base URL, CA file)."""
    tls = os.path.join(work, "tls")
    subprocess.run([os.path.join(root, "tools", "account-service", "make-test-ca.sh"), tls],
                   check=True, stdout=subprocess.DEVNULL)
    log = open(os.path.join(work, "service.log"), "w+")
    service = os.path.join(build, "tools", "account-service", "kelvo-account-service")
    proc = subprocess.Popen([service, "--cert", os.path.join(tls, "server.pem"), "--key",
                             os.path.join(tls, "server.key"), "--users", users, "--port", "0",
                             "--exit-with-stdin"], stdin=subprocess.PIPE, stdout=log, stderr=subprocess.STDOUT)
    m = _wait_for_line(proc, log, r"^Listening on (https:\S+)$", "the account service")
    return proc, m.group(1), os.path.join(tls, "ca.pem")


def stop(service):
    """Ends a service started here: it stops when its standard input closes."""
    service.stdin.close()
    service.wait(timeout=30)


def report(failures):
    """Prints the failures; the exit status of the test."""
    if failures:
        print("\n\n".join(failures), file=sys.stderr)
        return 1
    return 0


class S3Server:
    """s3rver through tools/s3-server/serve.js, with a key pair of this run."""

    ACCESS_KEY_ID = "AKIAKELVOTESTKEY0001"

    def __init__(self, root, work, buckets):
        self.secret = secrets.token_urlsafe(30)[:40]
        data = os.path.join(work, "s3-data")
        os.makedirs(data, exist_ok=True)
        self.log = open(os.path.join(work, "s3.log"), "w+")
        env = dict(os.environ, S3_SERVER_ACCESS_KEY_ID=self.ACCESS_KEY_ID, S3_SERVER_SECRET_ACCESS_KEY=self.secret)
        self.proc = subprocess.Popen(["node", os.path.join(root, "tools", "s3-server", "serve.js"), data] + buckets,
                                     stdin=subprocess.PIPE, stdout=self.log, stderr=subprocess.STDOUT, env=env)
        m = _wait_for_line(self.proc, self.log, r"^port (\d+)$", "the S3 server (run scripts/install-deps)")
        self.endpoint = "http://127.0.0.1:%s" % m.group(1)

    def stop(self):
        stop(self.proc)

    def _curl(self, url, out):
        # Signed by curl itself, as the kit signs its requests.
        return subprocess.run(["curl", "-sSf", "--path-as-is", "--aws-sigv4", "aws:amz:us-east-1:s3", "-u",
                               "%s:%s" % (self.ACCESS_KEY_ID, self.secret), "-H",
                               "x-amz-content-sha256: UNSIGNED-PAYLOAD", "-o", out, url]).returncode == 0

    def keys(self, bucket, prefix, work):
        """The keys under prefix (ListObjectsV2)."""
        out = os.path.join(work, "list.xml")
        query = urllib.parse.urlencode({"list-type": "2", "prefix": prefix})
        if not self._curl("%s/%s?%s" % (self.endpoint, bucket, query), out):
            return None
        return re.findall(r"<Key>([^<]*)</Key>", open(out).read())

    def get(self, bucket, key, out):
        return self._curl("%s/%s/%s" % (self.endpoint, bucket, urllib.parse.quote(key)), out)
