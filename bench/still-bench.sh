#!/usr/bin/env bash
# bench/still-bench.sh [BUILD_DIR] [RUNS]: the rasterised unattended still
# beside f3d on the same models at 1920x1080, whole process start to PNG, in
# paired runs (each round runs both, the first in turn). Four stills:
#   1M triangles   the generated one-million-triangle GLB where the import places it
#   fills frame    the same GLB auto-framed, so the model fills the frame
#   textured       the textured box of assimp-testmodels, auto-framed
#   engine         the 2CylinderEngine of assimp-testmodels (a real model), auto-framed
# For each it prints the medians of wall and CPU time (user and system, of
# the process and its children), their ratios to f3d's, and the last run's
# grain and speckles (bench/grain.py) beside f3d's; then the machine's load
# average before and after. Exits with 1 when a still's median wall-time
# ratio is above the target of 0.8. KELVO renders the HDR scene (backdrop and
# occlusion on), f3d the same model with the same HDR file, SSAO and FXAA.
# Also reports the first still's PNG size beside what zlib's default
# compression makes of the same pixels.
# Needs a Release build (scripts/build release) and bench/install-bench-peers.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build/release}" && pwd)"
runs="${2:-5}"
models=/usr/share/assimp/models/glTF2
command -v f3d >/dev/null && command -v Xvfb >/dev/null && [ -f "$models/2CylinderEngine-glTF-Binary/2CylinderEngine.glb" ] ||
  { echo "no f3d, Xvfb or assimp-testmodels: run bench/install-bench-peers" >&2; exit 1; }
python=/usr/bin/python3  # Debian's, with numpy

work="$(mktemp -d)"
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

"$python" "$root/bench/make_bench_glb.py" "$work/bench.glb" >/dev/null
hdr="$root/content/Packs/SceneHDR/Content/HDRI/Studio.hdr"
# name|model|auto-frame
cases=(
  "1M triangles|$work/bench.glb|false"
  "fills frame|$work/bench.glb|true"
  "textured|$models/BoxTextured-glTF-Binary/BoxTextured.glb|true"
  "engine|$models/2CylinderEngine-glTF-Binary/2CylinderEngine.glb|true"
)

# f3d draws through OpenGL: a virtual X display of its own.
display=":$((100 + RANDOM % 800))"
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
sleep 1

# run-unattended starts the account service and signs in; the kelvo it runs
# is this stand-in, which times the real one and f3d, the first in turn.
mkdir -p "$work/build/app"
ln -s "$build/tools" "$work/build/tools"
cat >"$work/build/app/kelvo" <<STAND_IN
#!/usr/bin/env bash
set -euo pipefail
out="\$BENCH_OUT"
run_kelvo() {
  "$python" "$root/bench/run_timed.py" "\$out/kelvo.times" -- "$build/app/kelvo" "\$@" >"\$out/kelvo.log" 2>&1 ||
    { cat "\$out/kelvo.log" >&2; exit 1; }
}
run_f3d() {
  DISPLAY=$display "$python" "$root/bench/run_timed.py" "\$out/f3d.times" -- f3d "\$BENCH_MODEL" \\
    --output="\$out/f3d.png" --resolution=1920,1080 --hdri="$hdr" --ssao --fxaa --tone-mapping >/dev/null 2>&1
}
for i in \$(seq 1 $runs); do
  if [ \$((i % 2)) -eq 1 ]; then run_kelvo "\$@"; run_f3d; else run_f3d; run_kelvo "\$@"; fi
done
STAND_IN
chmod +x "$work/build/app/kelvo"
load_before="$(cut -d' ' -f1-3 /proc/loadavg)"
index=0
for case in "${cases[@]}"; do
  IFS='|' read -r name model autoframe <<<"$case"
  out="$work/case$index"
  mkdir -p "$out"
  printf '%s\n' "$name" >"$out/name"
  cat >"$out/still.json" <<JSON
{"Renderings": [{"Name": "Bench", "Type": "Still", "OutputFile": "$out/kelvo.png", "Resolution": [1920, 1080],
  "AlphaMask": false, "AutoFrame": $autoframe, "Settings": {"ModelFile": "$model", "CurrentScene": "SceneHDR:HDR",
  "CurrentHDR": "SceneHDR:Studio"}}]}
JSON
  BENCH_OUT="$out" BENCH_MODEL="$model" "$root/scripts/run-unattended" "$work/build" "$out/still.json" >/dev/null
  index=$((index + 1))
done
load_after="$(cut -d' ' -f1-3 /proc/loadavg)"

status=0
"$python" - "$work" "$index" "$root/bench" <<'PY' || status=$?
import statistics, sys, zlib
work, count = sys.argv[1], int(sys.argv[2])
sys.path.insert(0, sys.argv[3])
import grain
target = 0.8
ok = True
print("%-13s %23s %23s %12s %12s %22s %22s" % ("still", "wall: kelvo / f3d", "CPU: kelvo / f3d", "wall ratio",
                                               "CPU ratio", "grain: kelvo / f3d", "speckles/M: kelvo / f3d"))
for i in range(count):
    d = "%s/case%d" % (work, i)
    name = open(d + "/name").read().strip()
    k = [tuple(map(float, l.split())) for l in open(d + "/kelvo.times")]
    f = [tuple(map(float, l.split())) for l in open(d + "/f3d.times")]
    kw, fw = statistics.median(x[0] for x in k), statistics.median(x[0] for x in f)
    kc, fc = statistics.median(x[1] for x in k), statistics.median(x[1] for x in f)
    pairs = [a[0] / b[0] for a, b in zip(k, f)]
    kg, ks = grain.measure(grain.read_png(d + "/kelvo.png"))
    fg, fs = grain.measure(grain.read_png(d + "/f3d.png"))
    print("%-13s %9.2f s / %6.2f s %9.2f s / %6.2f s %5.2f (%.2f-%.2f) %8.2f %12.2f / %5.2f %13.0f / %5.0f" %
          (name, kw, fw, kc, fc, kw / fw, min(pairs), max(pairs), kc / fc, kg, fg, ks, fs))
    ok = ok and kw / fw <= target
print("target: every still at most %.2f times f3d's wall time: %s" % (target, "met" if ok else "missed"))
# The same pixels at zlib's default level: inflate our PNG's IDAT and deflate again.
data = open(work + "/case0/kelvo.png", "rb").read()
pos, idat = 8, b""
while pos < len(data):
    n = int.from_bytes(data[pos:pos + 4], "big")
    if data[pos + 4:pos + 8] == b"IDAT": idat += data[pos + 8:pos + 8 + n]
    pos += 12 + n
raw = zlib.decompress(idat)
print("PNG: %d bytes as written, %d bytes at zlib's default level (same filters)" % (len(data), len(data) - len(idat) + len(zlib.compress(raw, 6))))
sys.exit(0 if ok else 1)
PY
echo "load average (1, 5, 15 min): $load_before before, $load_after after, on $(nproc) cores"
exit $status
