#!/usr/bin/env bash
# bench/import-bench.sh [build-dir]: builds the import benchmarks in a release
# build, writes a GLB of about a million triangles and times our importer and
# assimp reading it in the same run, then times our TIFF decoder beside libtiff
# on a 4096x4096 LZW image.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/bench}"
generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DKELVO_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build" --parallel "$(nproc)" --target kelvo-import-bench assimp-import-bench kelvo-tiff-bench >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
model="$work/bench.glb"
python3 "$root/bench/make_bench_glb.py" "$model"

echo "== KELVO glTF importer"
"$build/bench/kelvo-import-bench" "$model"
echo "== assimp (aiProcess_Triangulate)"
"$build/bench/assimp-import-bench" "$model"
echo "== TIFF: KELVO's decoder and libtiff on a 4096x4096 LZW image"
"$build/bench/kelvo-tiff-bench" "$work/bench.tif"
