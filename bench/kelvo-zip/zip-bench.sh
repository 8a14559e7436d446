#!/usr/bin/env bash
# Zips a generated folder (200 MB by default: text, images' worth of random
# bytes and small files) with kelvo-zip and with zip(1) at level 6, and
# prints time and size of both and their ratios; then extracts zip(1)'s
# archive (and ARCHIVE, a real one, when given) with kelvo-zip and with
# unzip(1), alternating, three runs each, and prints the median wall and
# CPU time of both and their ratios.
#   bench/kelvo-zip/zip-bench.sh [MEGABYTES [ARCHIVE]]
# KELVO_ZIP names the kelvo-zip binary (default: the release build's).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
megabytes="${1:-200}"
real_archive="${2:-}"
kelvo_zip="${KELVO_ZIP:-$root/build/release/bench/kelvo-zip/kelvo-zip}"
[ -x "$kelvo_zip" ] || { echo "zip-bench: no kelvo-zip at $kelvo_zip (scripts/build release)" >&2; exit 2; }
command -v zip >/dev/null || { echo "zip-bench: zip(1) is not installed" >&2; exit 2; }
command -v unzip >/dev/null || { echo "zip-bench: unzip(1) is not installed" >&2; exit 2; }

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

# Wall and CPU seconds of one command, measured by Python around it.
timed() {
  python3 - "$@" <<'PY'
import os, subprocess, sys, time
t0, c0 = time.monotonic(), os.times()
subprocess.run(sys.argv[1:], check=True, stdout=subprocess.DEVNULL)
c1 = os.times()
print(f"{time.monotonic() - t0:.3f} {c1.children_user + c1.children_system - c0.children_user - c0.children_system:.3f}")
PY
}
extract_bench() {
  local archive="$1" runs=()
  for round in 1 2 3; do
    rm -rf "$work/out-k" "$work/out-u"
    runs+=("k $(timed "$kelvo_zip" extract "$archive" "$work/out-k")")
    runs+=("u $(timed unzip -q -o "$archive" -d "$work/out-u")")
  done
  diff -r "$work/out-k" "$work/out-u" >/dev/null || { echo "zip-bench: the extractions of $archive differ" >&2; exit 1; }
  rm -rf "$work/out-k" "$work/out-u"
  printf '%s\n' "${runs[@]}" | python3 -c '
import statistics, sys
runs = {"k": [], "u": []}
for line in sys.stdin:
    who, wall, cpu = line.split()
    runs[who].append((float(wall), float(cpu)))
med = {w: (statistics.median(r[0] for r in v), statistics.median(r[1] for r in v)) for w, v in runs.items()}
(kw, kc), (uw, uc) = med["k"], med["u"]
print(f"extract {sys.argv[1]}, median of 3 alternated runs")
print(f"kelvo-zip  {kw:7.2f} s wall  {kc:7.2f} s CPU")
print(f"unzip(1)   {uw:7.2f} s wall  {uc:7.2f} s CPU")
print(f"ratio kelvo-zip/unzip: wall {kw / uw:.2f}, CPU {kc / uc:.2f}")
' "$2"
}
extract_bench "$work/zip.zip" "zip(1)'s archive"
[ -z "$real_archive" ] || extract_bench "$real_archive" "$(basename "$real_archive") ($(stat -c %s "$real_archive") bytes)"
