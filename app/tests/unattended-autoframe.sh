#!/usr/bin/env bash
# The auto-framed example run unattended: its camera preset looks far past
# the model, and the job's AutoFrame brings the whole model into the picture,
# centred; the same job without AutoFrame does not frame it. Both are alpha
# stills, so the check reads the model's silhouette.
#
#   unattended-autoframe.sh <build folder> <source folder>
source "$(dirname -- "$0")/unattended-run.sh" "$@"

write_jobs examples/auto-framed-still.json autoframe.json 160 90 Framed.png \
  "Vase as the preset sees it" Unframed.png both:AlphaMask=true variant:AutoFrame=false
run_jobs autoframe.json Framed.png Unframed.png
python3 "$root/app/tests/check_framed.py" "$out/Framed.png" framed
python3 "$root/app/tests/check_framed.py" "$out/Unframed.png" unframed
