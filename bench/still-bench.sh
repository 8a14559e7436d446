#!/usr/bin/env bash
# bench/still-bench.sh [BUILD_DIR] [RUNS]: the rasterised unattended still
# beside f3d on the same one-million-triangle GLB at 1920x1080, whole process
# start to PNG, in paired interleaved runs; prints each pair, the medians and
# their ratio. KELVO renders the HDR scene (backdrop and occlusion on), f3d
# the same model with the same HDR file, SSAO and FXAA. Also reports the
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
# is this stand-in, which times the real one and f3d turn about.
mkdir -p "$work/build/app"
ln -s "$build/tools" "$work/build/tools"
cat >"$work/build/app/kelvo" <<STAND_IN
#!/usr/bin/env bash
set -euo pipefail
now() { date +%s.%N; }
for i in \$(seq 1 $runs); do
  t0=\$(now); "$build/app/kelvo" "\$@" >"$work/kelvo.log" 2>&1 || { cat "$work/kelvo.log" >&2; exit 1; }
  t1=\$(now); DISPLAY=$display f3d "$work/bench.glb" --output="$work/f3d.png" --resolution=1920,1080 \\
    --hdri="$hdr" --ssao --fxaa --tone-mapping >/dev/null 2>&1
  t2=\$(now); echo "\$t0 \$t1 \$t2"
done
STAND_IN
chmod +x "$work/build/app/kelvo"
"$root/scripts/run-unattended" "$work/build" "$work/still.json" >"$work/times"

python3 - "$work/times" "$work/kelvo.png" <<'PY'
import statistics, sys, zlib
pairs = []
for line in open(sys.argv[1]):
    t0, t1, t2 = map(float, line.split())
    pairs.append((t1 - t0, t2 - t1))
    print("run %d: kelvo %.2f s, f3d %.2f s, ratio %.2f" % (len(pairs), t1 - t0, t2 - t1, (t1 - t0) / (t2 - t1)))
k = statistics.median(p[0] for p in pairs)
f = statistics.median(p[1] for p in pairs)
print("median: kelvo %.2f s, f3d %.2f s, ratio %.2f" % (k, f, k / f))
# The same pixels at zlib's default level: inflate our PNG's IDAT and deflate again.
data = open(sys.argv[2], "rb").read()
pos, idat = 8, b""
while pos < len(data):
    n = int.from_bytes(data[pos:pos + 4], "big")
    if data[pos + 4:pos + 8] == b"IDAT": idat += data[pos + 8:pos + 8 + n]
    pos += 12 + n
raw = zlib.decompress(idat)
print("PNG: %d bytes as written, %d bytes at zlib's default level (same filters)" % (len(data), len(data) - len(idat) + len(zlib.compress(raw, 6))))
PY
