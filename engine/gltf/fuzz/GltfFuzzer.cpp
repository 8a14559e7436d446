// Feeds arbitrary bytes to both readers, then walks and reads what loaded.
// Built and run by scripts/build-fuzzers.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "engine/gltf/Accessor.h"
#include "engine/gltf/Reader.h"
#include "engine/gltf/SceneWalk.h"

namespace {

void Exercise(const kelvo::gltf::FDocument& document) {
  for (std::size_t s = 0; s < document.Scenes.size(); ++s) {
    (void)kelvo::gltf::WalkScene(document, int32(s));
  }
  for (std::size_t a = 0; a < document.Accessors.size(); ++a) {
    (void)kelvo::gltf::ReadAccessorFloats(document, int32(a));
  }
  for (const kelvo::gltf::FMesh& mesh : document.Meshes) {
    for (const kelvo::gltf::FPrimitive& primitive : mesh.Primitives) {
      (void)kelvo::gltf::ReadPrimitiveIndices(document, primitive);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  kelvo::gltf::FReadOptions options;
  options.MaxTotalBufferBytes = 1 << 20;
  // No root folder on disk: external URIs resolve against a folder that does not exist.
  const FString root = "/nonexistent-gltf-fuzz-root";
  const std::span<const uint8> bytes(data, size);
  if (auto glb = kelvo::gltf::LoadFromBinary(bytes, root, options)) {
    Exercise(glb.Value());
  }
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto gltf = kelvo::gltf::LoadFromText(text, root, options)) {
    Exercise(gltf.Value());
  }
  return 0;
}
