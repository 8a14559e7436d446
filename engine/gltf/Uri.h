#pragma once
// URI handling for buffers and images: data: URIs and paths kept inside the model's folder.

#include <string_view>
#include <vector>

#include "engine/core/String.h"
#include "engine/core/Types.h"
#include "engine/gltf/Result.h"

namespace kelvo::gltf {

bool IsDataUri(std::string_view uri) noexcept;
// Decodes "data:<mime>;base64,<payload>"; a URI without payload is an error.
TGltfResult<std::vector<uint8>> DecodeDataUri(std::string_view uri);
TGltfResult<std::vector<uint8>> DecodeBase64(std::string_view text);
TGltfResult<FString> PercentDecode(std::string_view text);
// The file a relative URI names under rootFolder. Absolute paths, schemes and ".."
// segments that climb out of rootFolder are refused.
TGltfResult<FString> ResolveConfinedPath(const FString& rootFolder, std::string_view uri);

}  // namespace kelvo::gltf
