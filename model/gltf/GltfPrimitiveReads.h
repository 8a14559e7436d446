#pragma once
// Reads independent primitives at the same time on the global thread pool;
// each read touches only the const document and its own result.

#include <optional>
#include <vector>

#include "engine/gltf/Document.h"
#include "model/gltf/GltfPrimitive.h"

namespace kelvo::gltfimport {

struct FPrimitiveRead {
  const gltf::FPrimitive* Primitive = nullptr;
  FPrimitiveOptions Options;
  // Filled by the read.
  std::optional<FSectionData> Section;
  FString Warning;
};

// Returns when every read is done; the calling thread takes its share.
void ReadPrimitivesInParallel(const gltf::FDocument& Document, std::vector<FPrimitiveRead>& Reads);

}  // namespace kelvo::gltfimport
