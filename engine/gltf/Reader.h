#pragma once
// Reads .gltf (JSON with external or data: URI buffers) and .glb documents.
// Bad input comes back as an error with a one-line reason; nothing throws.

#include <span>
#include <string_view>

#include "engine/core/String.h"
#include "engine/gltf/Document.h"
#include "engine/gltf/Result.h"

namespace kelvo::gltf {

struct FReadOptions {
  uint64 MaxTotalBufferBytes = uint64(2) << 30;  // across all buffers of a document
  uint64 MaxFileBytes = uint64(1) << 30;         // any single file read
  uint64 MaxBufferBytes = uint64(1) << 30;       // one buffer's byteLength
  uint64 MaxBuffers = 65536;
  bool bLoadBuffers = true;  // false: structure only, Buffer::Data stays empty
};

// The document structure only: no buffer is loaded.
TGltfResult<FDocument> ParseJson(std::string_view json, const FReadOptions& options = {});

TGltfResult<FDocument> LoadFromText(std::string_view json, const FString& rootFolder, const FReadOptions& options = {});
TGltfResult<FDocument> LoadFromBinary(std::span<const uint8> glb, const FString& rootFolder,
                                      const FReadOptions& options = {});
// Chooses the GLB reader for the "glb" extension (any case), the text reader otherwise.
TGltfResult<FDocument> LoadFromFile(const FString& path, const FReadOptions& options = {});

}  // namespace kelvo::gltf
