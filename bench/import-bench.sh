#!/usr/bin/env bash
# bench/import-bench.sh [build-dir]: builds the import benchmarks in a release
# build and times our importer beside assimp in the same run, in paired,
# interleaved runs of the whole process (wall time and peak memory, medians of
# KELVO_BENCH_ROUNDS rounds, 7 by default), on:
#   - a GLB of about a million triangles in four meshes, one textured material
#     (target: at most 0.5 times assimp's wall time and at most its memory);
#   - the same triangles in one mesh, one primitive (at most 0.5 times);
#   - the four meshes with four embedded 2048x2048 PNGs, which we decode and
#     assimp does not (at most 1.0 times, and at most assimp's memory plus the
#     decoded textures with their mips);
#   - 5,000 nodes that share one small mesh (at most assimp's time and memory);
#   - real models of Debian's assimp-testmodels, when installed (at most 1.0
#     times; their triangle counts are printed, as the two count points,
#     lines and degenerate faces apart).
# Then it times our TIFF decoder beside libtiff (kelvo-tiff-bench).
# The machine may be shared: paired runs in turns put other load on both.
# The exit status is 1 when a target is missed.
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
python3 "$root/bench/make_bench_glb.py" "$work/single.glb" --meshes 1
python3 "$root/bench/make_bench_glb.py" "$work/textured.glb" --textured
python3 "$root/bench/make_bench_glb.py" "$work/shared.glb" --shared-nodes 5000

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) hardware threads"
status=0
pair() {
  local title="$1" file="$2"
  shift 2
  echo "== $title"
  python3 "$root/bench/paired_runs.py" --rounds "$rounds" --label kelvo --label assimp "$@" \
    -- "$build/bench/kelvo-import-bench" "$file" -- "$build/bench/assimp-import-bench" "$file" || status=1
}
pair "a million triangles in four meshes" "$work/bench.glb" --max-time-ratio 0.5 --max-memory-ratio 1.0
pair "a million triangles in one mesh" "$work/single.glb" --max-time-ratio 0.5 --max-memory-ratio 1.0
# Four 2048x2048 BGRA textures and their mip chains: 4 * 16 MiB * 4/3.
pair "four meshes with four embedded 2048x2048 PNGs" "$work/textured.glb" --max-time-ratio 1.0 \
  --memory-allowance-mib 85.4
pair "5,000 nodes sharing one mesh" "$work/shared.glb" --max-time-ratio 1.0 --max-memory-ratio 1.0
models="/usr/share/assimp/models/glTF2"
for model in "$models/2CylinderEngine-glTF-Binary/2CylinderEngine.glb" "$models/BoxTextured-glTF-Binary/BoxTextured.glb"; do
  if [ -f "$model" ]; then
    pair "$(basename "$model") (assimp-testmodels)" "$model" --max-time-ratio 1.0 --counts-may-differ
  else
    echo "== $(basename "$model"): not found; bench/install-bench-peers installs assimp-testmodels"
  fi
done
echo "== TIFF: our decoder and libtiff, both from the file"
"$build/bench/kelvo-tiff-bench" || status=1
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
exit "$status"
