#!/usr/bin/env bash
# Zips a generated folder (200 MB by default: text, images' worth of random
# bytes and small files) with kelvo-zip and with zip(1) at level 6, and
# prints time and size of both and their ratios.
#   bench/kelvo-zip/zip-bench.sh [MEGABYTES]
# KELVO_ZIP names the kelvo-zip binary (default: the release build's).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
megabytes="${1:-200}"
kelvo_zip="${KELVO_ZIP:-$root/build/release/bench/kelvo-zip/kelvo-zip}"
[ -x "$kelvo_zip" ] || { echo "zip-bench: no kelvo-zip at $kelvo_zip (scripts/build release)" >&2; exit 2; }
command -v zip >/dev/null || { echo "zip-bench: zip(1) is not installed" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
python3 - "$work/in" "$megabytes" <<'PY'
import os, random, sys
root, total = sys.argv[1], int(sys.argv[2]) << 20
rng = random.Random(6)
words = [w.encode() for w in "render studio colourway model light HDR camera frame 0 1 2 3\n".split(" ")]
written, n = 0, 0
while written < total:
    folder = os.path.join(root, "part%02d" % (n % 16))
    os.makedirs(folder, exist_ok=True)
    kind = n % 3
    size = min(total - written, [4 << 20, 3 << 20, 64 << 10][kind])
    with open(os.path.join(folder, "file%04d.%s" % (n, ["txt", "bin", "json"][kind])), "wb") as f:
        if kind == 1:
            f.write(rng.randbytes(size))
        else:
            chunk = b"".join(rng.choice(words) + b" " for _ in range(1 << 14))
            f.write((chunk * (size // len(chunk) + 1))[:size])
    written += size
    n += 1
PY

now() { date +%s.%N; }
t0=$(now); "$kelvo_zip" create "$work/in" "$work/kelvo.zip" --level 6; t1=$(now)
(cd "$work/in" && zip -q -r -6 "$work/zip.zip" .); t2=$(now)
python3 - "$t0" "$t1" "$t2" "$(stat -c %s "$work/kelvo.zip")" "$(stat -c %s "$work/zip.zip")" "$megabytes" <<'PY'
import sys
t0, t1, t2 = map(float, sys.argv[1:4])
ks, zs, mb = int(sys.argv[4]), int(sys.argv[5]), sys.argv[6]
kt, zt = t1 - t0, t2 - t1
print(f"folder {mb} MB, level 6")
print(f"kelvo-zip  {kt:7.2f} s  {ks:12d} bytes")
print(f"zip(1)     {zt:7.2f} s  {zs:12d} bytes")
print(f"ratio kelvo-zip/zip: time {kt / zt:.2f}, size {ks / zs:.3f}")
PY
