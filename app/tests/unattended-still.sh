#!/usr/bin/env bash
# The whole unattended run against the local account service: kelvo signs
# in with the remembered user, renders the example's still of the bundled
# model, rasterised and path-traced, says where the PNGs are and quits with
# 0; each PNG has the job's size and shows the model.
#
#   unattended-still.sh <build folder> <source folder>
set -euo pipefail
build="$1"
root="$2"
out="$(mktemp -d "${TMPDIR:-/tmp}/kelvo-e2e.XXXXXX")"
trap 'rm -rf -- "$out"' EXIT
# The machine id stays in this run's folder, not the user's configuration.
export KELVO_USER_CONFIG_DIR="$out/UserConfig/"

# The example job, written into this run's folder.
python3 - "$root/examples/still-render.json" "$out" "$root" <<'PY'
import json, os, sys
src, out, root = sys.argv[1:]
doc = json.load(open(src))
job = doc["Renderings"][0]
job["OutputFile"] = os.path.join(out, "Vase.png")
job["Resolution"] = [320, 180]
job["Settings"]["ModelFile"] = os.path.join(root, job["Settings"]["ModelFile"])
traced = json.loads(json.dumps(job))
traced["Name"] = "Vase path-traced"
traced["OutputFile"] = os.path.join(out, "Vase_PathTraced.png")
traced["PathTracer"] = True
doc["Renderings"].append(traced)
json.dump(doc, open(os.path.join(out, "still.json"), "w"), indent=2)
PY

cd "$root"
"$root/scripts/run-unattended" "$build" "$out/still.json" | tee "$out/kelvo.log"
for png in Vase.png Vase_PathTraced.png; do
  grep -F "kelvo: rendered $out/$png" "$out/kelvo.log" >/dev/null || { echo "kelvo did not say where $png is" >&2; exit 1; }
  python3 "$root/app/tests/check_png.py" "$out/$png" 320 180
done
