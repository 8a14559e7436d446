#!/usr/bin/env bash
# The auto-framed example run unattended: its camera preset looks far past
# the model, and the job's AutoFrame brings the whole model into the picture,
# centred; the same job without AutoFrame does not frame it. Both are alpha
# stills, so the check reads the model's silhouette.
#
#   unattended-autoframe.sh <build folder> <source folder>
set -euo pipefail
build="$1"
root="$2"
out="$(mktemp -d "${TMPDIR:-/tmp}/kelvo-e2e.XXXXXX")"
trap 'rm -rf -- "$out"' EXIT
export KELVO_USER_CONFIG_DIR="$out/UserConfig/"

python3 - "$root/examples/auto-framed-still.json" "$out" "$root" <<'PY'
import json, os, sys
src, out, root = sys.argv[1:]
doc = json.load(open(src))
job = doc["Renderings"][0]
job["OutputFile"] = os.path.join(out, "Framed.png")
job["Resolution"] = [160, 90]
job["AlphaMask"] = True
job["Settings"]["ModelFile"] = os.path.join(root, job["Settings"]["ModelFile"])
plain = json.loads(json.dumps(job))
plain["Name"] = "Vase as the preset sees it"
plain["OutputFile"] = os.path.join(out, "Unframed.png")
plain["AutoFrame"] = False
doc["Renderings"].append(plain)
json.dump(doc, open(os.path.join(out, "autoframe.json"), "w"), indent=2)
PY

cd "$root"
"$root/scripts/run-unattended" "$build" "$out/autoframe.json" | tee "$out/kelvo.log"
for png in Framed.png Unframed.png; do
  grep -F "kelvo: rendered $out/$png" "$out/kelvo.log" >/dev/null || { echo "kelvo did not say where $png is" >&2; exit 1; }
done
python3 "$root/app/tests/check_framed.py" "$out/Framed.png" framed
python3 "$root/app/tests/check_framed.py" "$out/Unframed.png" unframed
