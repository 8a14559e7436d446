#!/usr/bin/env bash
# RMSE at 4, 16 and 64 spp of our path tracer and of Blender's Cycles on the
# same scene, each against its own converged image, and their ratios.
# usage: noise-vs-cycles.sh [BUILD_DIR] [WIDTH HEIGHT REFERENCE_SPP]
# Needs a Release build (scripts/build release) and bench/install-bench-peers.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../../../.." && pwd)"
build="${1:-$root/build/release}"
width="${2:-320}" height="${3:-180}" reference="${4:-1024}"
bench="$build/engine/renderer/pathtracer/bench/pathtracer_noise_bench"
[ -x "$bench" ] || { echo "no $bench: run scripts/build release" >&2; exit 1; }
command -v blender >/dev/null || { echo "no blender: run bench/install-bench-peers" >&2; exit 1; }

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
if ! blender -b --factory-startup --python-exit-code 1 --python "$here/cycles_noise_scene.py" -- \
  "$width" "$height" "$reference" >"$out/blender.log" 2>&1; then
  cat "$out/blender.log" >&2
  exit 1
fi
grep '^cycles:' "$out/blender.log"
grep '^cycles:' "$out/blender.log" >"$out/cycles"
"$bench" "$width" "$height" "$reference" | sed 's/^/kelvo:  /' | tee "$out/kelvo"

python3 - "$out/cycles" "$out/kelvo" <<'PY'
import re, sys
def rmse(path):
    table = {}
    for line in open(path):
        m = re.search(r"(\d+) spp: RMSE +([\d.]+)", line)
        if m: table[int(m.group(1))] = float(m.group(2))
    return table
cycles, kelvo = rmse(sys.argv[1]), rmse(sys.argv[2])
for spp in sorted(cycles):
    if spp in kelvo:
        print("%3d spp: kelvo %5.2f, cycles %5.2f, ratio %.2f" % (spp, kelvo[spp], cycles[spp], kelvo[spp] / cycles[spp]))
PY
