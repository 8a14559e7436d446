#pragma once
// Which files a glTF model refers to, read from its structure alone: no buffer
// is loaded and nothing is resolved against the model's folder.

#include <vector>

#include "engine/core/String.h"
#include "engine/gltf/Reader.h"

namespace kelvo::gltfimport {

// The read quotas every glTF read of the importer uses.
gltf::FReadOptions ImportReadOptions();

// The GLB header and JSON chunk only; the binary chunk is not read.
gltf::TGltfResult<gltf::FDocument> ReadGLBStructure(const FString& Path, const gltf::FReadOptions& Options);

struct FModelFileLists {
  std::vector<FString> ModelFiles;    // buffer URIs as written
  std::vector<FString> TextureFiles;  // image URIs as written
};

// Each URI once (ignoring case), in document order; data: URIs are listed as
// they are, and a file URI that would leave the model's folder is left out.
gltf::TGltfResult<FModelFileLists> GatherModelFileLists(const FString& ModelPath);

}  // namespace kelvo::gltfimport
