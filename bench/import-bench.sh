#!/usr/bin/env bash
# bench/import-bench.sh [build-dir]: builds the import benchmarks in a release
# build and times our glTF importer beside assimp in the same run, in paired,
# interleaved runs of the whole process (wall time and peak memory, medians of
# KELVO_BENCH_ROUNDS rounds, 7 by default):
#   - a GLB of about a million triangles (four meshes, one textured material),
#     where the target is at most 0.5 times assimp's wall time and at most its
#     peak memory;
#   - a GLB of 5,000 nodes that share one small mesh.
# Then it times our TIFF decoder beside libtiff on a 4096x4096 LZW image.
# The exit status is 1 when the million-triangle target is missed.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/bench}"
rounds="${KELVO_BENCH_ROUNDS:-7}"
generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DKELVO_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build" --parallel "${KELVO_BUILD_JOBS:-$(nproc)}" \
  --target kelvo-import-bench assimp-import-bench kelvo-tiff-bench >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
python3 "$root/bench/make_bench_glb.py" "$work/bench.glb"
python3 "$root/bench/make_bench_glb.py" "$work/shared.glb" --shared-nodes 5000

status=0
echo "== a million triangles: KELVO's glTF importer beside assimp (aiProcess_Triangulate)"
python3 "$root/bench/paired_runs.py" --rounds "$rounds" --label kelvo --label assimp \
  --max-time-ratio 0.5 --max-memory-ratio 1.0 \
  -- "$build/bench/kelvo-import-bench" "$work/bench.glb" -- "$build/bench/assimp-import-bench" "$work/bench.glb" ||
  status=1
echo "== 5,000 nodes sharing one mesh"
python3 "$root/bench/paired_runs.py" --rounds "$rounds" --label kelvo --label assimp \
  -- "$build/bench/kelvo-import-bench" "$work/shared.glb" -- "$build/bench/assimp-import-bench" "$work/shared.glb"
echo "== TIFF: KELVO's decoder and libtiff on a 4096x4096 LZW image"
"$build/bench/kelvo-tiff-bench" "$work/bench.tif"
exit "$status"
