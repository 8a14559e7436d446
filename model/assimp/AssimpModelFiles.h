#pragma once
// Which files belong to a model read by assimp: the companions it opened and the
// textures its materials name, limited to the model's own folder tree.

#include <vector>

#include "engine/core/String.h"

namespace kelvo::assimpimport {

// The path inside the folder of ModelFile, as "/" followed by its path below
// that folder; empty when it lies outside that folder tree (after resolving
// "." and ".."). A relative Path counts from the model's folder.
FString PathBelowModelFolder(const FString& ModelFile, const FString& Path);

// Appends the companion opened at Path to Opened, as PathBelowModelFolder gives
// it, unless it is the model itself, lies outside the model's folder tree, or
// is listed already (ignoring case).
void RecordOpenedFile(const FString& ModelFile, const FString& Path, std::vector<FString>& Opened);

// True when a texture path as written in the model names a file inside the
// model's folder tree (embedded references such as "*0" name no file).
bool IsTextureFileInModelTree(const FString& ModelFile, const FString& TexturePath);

}  // namespace kelvo::assimpimport
