#!/usr/bin/env bash
# Our path tracer beside Blender's Cycles on the same scene, whole renders
# (the scene build included on both sides), each renderer's noise measured
# against its own converged image. Prints, from medians over ROUNDS paired
# rounds that alternate which renderer goes first:
#   - time per sample at 64 spp beside Cycles';
#   - RMSE at 4, 16 and 64 spp, every pixel getting every sample;
#   - the time our renders take to reach Cycles' 64-spp RMSE, as a ratio of
#     Cycles' 64-spp time (wall and CPU; no denoiser), along our fixed-count
#     renders (16 to 64 spp) and along adaptive ones (a sweep of thresholds);
#   - our denoised 16-spp RMSE beside our undenoised 64-spp one, and the
#     grain of both.
# usage: noise-vs-cycles.sh [BUILD_DIR] [WIDTH HEIGHT REFERENCE_SPP]
# Env: ROUNDS (default 3); KEEP=DIR keeps the references and PNGs in DIR
# (later runs of the same size read the references back).
# Needs a Release build (scripts/build release) and bench/install-bench-peers.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../../../.." && pwd)"
build="${1:-$root/build/release}"
width="${2:-1920}" height="${3:-1080}" reference="${4:-1024}"
rounds="${ROUNDS:-3}"
bench="$build/engine/renderer/pathtracer/bench/pathtracer_noise_bench"
grain="$build/engine/renderer/pathtracer/bench/pathtracer_grain"
[ -x "$bench" ] && [ -x "$grain" ] || { echo "no $bench: run scripts/build release" >&2; exit 1; }
command -v blender >/dev/null || { echo "no blender: run bench/install-bench-peers" >&2; exit 1; }

if [ -n "${KEEP:-}" ]; then
  out="$KEEP"
  mkdir -p "$out"
else
  out="$(mktemp -d)"
  trap 'rm -rf "$out"' EXIT
fi
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
run_cycles() {
  if ! blender -b --factory-startup --python-exit-code 1 --python "$here/cycles_noise_scene.py" -- \
    "$width" "$height" "$reference" "$out" >"$out/blender.log" 2>&1; then
    cat "$out/blender.log" >&2
    exit 1
  fi
  grep '^cycles:' "$out/blender.log" | sed "s/^/round $1 /" | tee -a "$out/cycles"
}
run_kelvo() {
  "$bench" "$width" "$height" "$reference" "$out" | sed "s/^/round $1 kelvo:  /" | tee -a "$out/kelvo"
}
: >"$out/cycles"
: >"$out/kelvo"
for round in $(seq 1 "$rounds"); do
  if [ $((round % 2)) -eq 1 ]; then
    run_cycles "$round"
    run_kelvo "$round"
  else
    run_kelvo "$round"
    run_cycles "$round"
  fi
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
fixed_grain="$("$grain" "$out"/kelvo-fixed-64-*.png)"
denoised_grain="$("$grain" "$out"/kelvo-denoised-16-*.png)"

python3 - "$out/cycles" "$out/kelvo" "$fixed_grain" "$denoised_grain" <<'PY'
import math, re, statistics, sys

def table(path):
    runs = {}
    for line in open(path):
        m = re.search(r"(fixed|adaptive|denoised) +(\d+) spp(?:, threshold ([\d.]+))?: RMSE +([\d.]+) levels, "
                      r"([\d.]+) s, ([\d.]+) s CPU", line)
        if m:
            key = (m.group(1), int(m.group(2)), float(m.group(3) or 0))
            runs.setdefault(key, []).append((float(m.group(4)), float(m.group(5)), float(m.group(6))))
    return {k: tuple(statistics.median(x[i] for x in v) for i in range(3)) for k, v in runs.items()}

def time_to(points, target, column):
    # Log-log interpolation of time against RMSE along the curve (extrapolated
    # from the nearest segment when the target lies outside it).
    pts = sorted(points, key=lambda p: p[column])
    best = None
    for a, b in zip(pts, pts[1:]):
        if a[0] <= 0 or b[0] <= 0 or a[0] == b[0]:
            continue
        t = (math.log(target) - math.log(a[0])) / (math.log(b[0]) - math.log(a[0]))
        inside = 0.0 <= t <= 1.0
        value = math.exp(math.log(a[column]) + t * (math.log(b[column]) - math.log(a[column])))
        if inside:
            return value
        if best is None or abs(t - 0.5) < best[0]:
            best = (abs(t - 0.5), value)
    return best[1] if best else float("nan")

cycles, kelvo = table(sys.argv[1]), table(sys.argv[2])
c64, k64 = cycles[("fixed", 64, 0)], kelvo[("fixed", 64, 0)]
print("time per sample at 64 spp: kelvo %.1f ms, cycles %.1f ms, ratio %.2f (CPU %.2f)"
      % (k64[1] / 64 * 1e3, c64[1] / 64 * 1e3, k64[1] / c64[1], k64[2] / c64[2]))
for spp in (4, 16, 64):
    k, c = kelvo[("fixed", spp, 0)], cycles[("fixed", spp, 0)]
    print("%3d spp: RMSE kelvo %5.2f, cycles %5.2f, ratio %.2f" % (spp, k[0], c[0], k[0] / c[0]))
curves = {"fixed": [v for (k, spp, _), v in kelvo.items() if k == "fixed" and spp >= 16],
          "adaptive": [v for (k, spp, _), v in kelvo.items() if k == "adaptive" and spp == 256]}
for kind, curve in curves.items():
    for label, column in (("wall", 1), ("CPU", 2)):
        t = time_to(curve, c64[0], column)
        print("time to cycles' 64-spp RMSE %.2f (%s, no denoiser): kelvo %.2f s, cycles %.2f s, ratio %.2f (%s)"
              % (c64[0], kind, t, c64[column], t / c64[column], label))
for (kind, spp, threshold), v in sorted(kelvo.items()):
    if kind == "adaptive":
        print("adaptive %3d spp, threshold %.3f: RMSE %.2f, %.2f s, %.2f s CPU" % (spp, threshold, *v))
d16 = next(v for (k, spp, _), v in kelvo.items() if k == "denoised" and spp == 16)
print("denoised 16 spp: RMSE %.2f, %.2f s; undenoised 64 spp: RMSE %.2f, %.2f s" % (d16[0], d16[1], k64[0], k64[1]))
print("undenoised 64 spp: %s; denoised 16 spp: %s" % (sys.argv[3], sys.argv[4]))
PY
