#pragma once
// Document-wide rules of a glTF import: which nodes it builds and which
// required extensions it can honour.

#include <optional>
#include <vector>

#include "engine/core/String.h"
#include "engine/gltf/Document.h"

namespace kelvo::gltfimport {

// The root nodes to build: those of "scene"; without "scene", those of scene 0;
// without scenes, every node that is no other node's child.
std::vector<int32> DefaultSceneNodes(const gltf::FDocument& Document);

// The first entry of "extensionsRequired" that the importer does not implement.
std::optional<FString> FirstUnsupportedRequiredExtension(const gltf::FDocument& Document);

}  // namespace kelvo::gltfimport
