#!/usr/bin/env bash
# bench/still-bench.sh [BUILD_DIR] [RUNS]: the rasterised unattended still
# beside f3d on the same one-million-triangle GLB at 1920x1080, whole process
# start to PNG, in paired runs (each round runs both, the first in turn);
# prints each pair, the medians, their ratio and the machine's load average
# before and after, and exits with 1 when the median ratio is above the
# target of 0.8. KELVO renders the HDR scene (backdrop and occlusion on),
# f3d the same model with the same HDR file, SSAO and FXAA. Also reports the
# PNG's size beside what zlib's default compression makes of the same pixels.
# Needs a Release build (scripts/build release) and bench/install-bench-peers.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build/release}" && pwd)"
runs="${2:-5}"
command -v f3d >/dev/null && command -v Xvfb >/dev/null ||
  { echo "no f3d or Xvfb: run bench/install-bench-peers" >&2; exit 1; }

work="$(mktemp -d)"
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

python3 "$root/bench/make_bench_glb.py" "$work/bench.glb" >/dev/null
hdr="$root/content/Packs/SceneHDR/Content/HDRI/Studio.hdr"
cat >"$work/still.json" <<JSON
{"Renderings": [{"Name": "Bench", "Type": "Still", "OutputFile": "$work/kelvo.png", "Resolution": [1920, 1080],
  "AlphaMask": false, "Settings": {"ModelFile": "$work/bench.glb", "CurrentScene": "SceneHDR:HDR",
  "CurrentHDR": "SceneHDR:Studio"}}]}
JSON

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
now() { date +%s.%N; }
run_kelvo() {
  kelvo_t0=\$(now); "$build/app/kelvo" "\$@" >"$work/kelvo.log" 2>&1 || { cat "$work/kelvo.log" >&2; exit 1; }
  kelvo_t1=\$(now)
}
run_f3d() {
  f3d_t0=\$(now); DISPLAY=$display f3d "$work/bench.glb" --output="$work/f3d.png" --resolution=1920,1080 \\
    --hdri="$hdr" --ssao --fxaa --tone-mapping >/dev/null 2>&1
  f3d_t1=\$(now)
}
for i in \$(seq 1 $runs); do
  if [ \$((i % 2)) -eq 1 ]; then run_kelvo "\$@"; run_f3d; else run_f3d; run_kelvo "\$@"; fi
  echo "\$kelvo_t0 \$kelvo_t1 \$f3d_t0 \$f3d_t1"
done
STAND_IN
chmod +x "$work/build/app/kelvo"
load_before="$(cut -d' ' -f1-3 /proc/loadavg)"
"$root/scripts/run-unattended" "$work/build" "$work/still.json" >"$work/times"
echo "load average (1, 5, 15 min): $load_before before, $(cut -d' ' -f1-3 /proc/loadavg) after, on $(nproc) cores"

python3 - "$work/times" "$work/kelvo.png" <<'PY'
import statistics, sys, zlib
pairs = []
for line in open(sys.argv[1]):
    k0, k1, f0, f1 = map(float, line.split())
    k, f = k1 - k0, f1 - f0
    pairs.append((k, f))
    print("run %d: kelvo %.2f s, f3d %.2f s, ratio %.2f" % (len(pairs), k, f, k / f))
k = statistics.median(p[0] for p in pairs)
f = statistics.median(p[1] for p in pairs)
print("median: kelvo %.2f s, f3d %.2f s, ratio %.2f (runs %.2f to %.2f)" %
      (k, f, k / f, min(p[0] / p[1] for p in pairs), max(p[0] / p[1] for p in pairs)))
target = 0.8
print("target: at most %.2f times f3d's wall time: %s" % (target, "met" if k / f <= target else "missed"))
ratio_ok = k / f <= target
# The same pixels at zlib's default level: inflate our PNG's IDAT and deflate again.
data = open(sys.argv[2], "rb").read()
pos, idat = 8, b""
while pos < len(data):
    n = int.from_bytes(data[pos:pos + 4], "big")
    if data[pos + 4:pos + 8] == b"IDAT": idat += data[pos + 8:pos + 8 + n]
    pos += 12 + n
raw = zlib.decompress(idat)
print("PNG: %d bytes as written, %d bytes at zlib's default level (same filters)" % (len(data), len(data) - len(idat) + len(zlib.compress(raw, 6))))
sys.exit(0 if ratio_ok else 1)
PY
