#!/usr/bin/env bash
# The whole unattended run against the local account service: kelvo signs
# in with the remembered user, renders the example's still of the bundled
# model, rasterised and path-traced, says where the PNGs are and quits with
# 0; each PNG has the job's size and shows the model.
#
#   unattended-still.sh <build folder> <source folder>
source "$(dirname -- "$0")/unattended-run.sh" "$@"

write_jobs examples/still-render.json still.json 320 180 Vase.png \
  "Vase path-traced" Vase_PathTraced.png variant:PathTracer=true
run_jobs still.json Vase.png Vase_PathTraced.png
for png in Vase.png Vase_PathTraced.png; do
  python3 "$root/app/tests/check_png.py" "$out/$png" 320 180
done
