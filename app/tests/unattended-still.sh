#!/usr/bin/env bash
# The whole unattended run against the local account service: kelvo signs
# in with the remembered user, renders the still of the bundled model that
# the settings file asks for, says where the PNG is and quits with 0; the
# PNG has the job's size and shows the model.
#
#   unattended-still.sh <build folder> <source folder>
set -euo pipefail
build="$1"
root="$2"
out="$(mktemp -d "${TMPDIR:-/tmp}/kelvo-e2e.XXXXXX")"
trap 'rm -rf -- "$out"' EXIT

# The example job, written into this run's folder.
python3 - "$root/examples/still-render.json" "$out" "$root" <<'PY'
import json, os, sys
src, out, root = sys.argv[1:]
doc = json.load(open(src))
job = doc["Renderings"][0]
job["OutputFile"] = os.path.join(out, "Vase.png")
job["Resolution"] = [320, 180]
job["Settings"]["ModelFile"] = os.path.join(root, job["Settings"]["ModelFile"])
json.dump(doc, open(os.path.join(out, "still.json"), "w"), indent=2)
PY

cd "$root"
"$root/scripts/run-unattended" "$build" "$out/still.json" | tee "$out/kelvo.log"
grep -F "$out/Vase.png" "$out/kelvo.log" >/dev/null || { echo "kelvo did not say where the PNG is" >&2; exit 1; }
python3 "$root/app/tests/check_png.py" "$out/Vase.png" 320 180
