#pragma once
// The world's static meshes for the CPU renderers, which gather procedural
// meshes on their own: every shown static mesh component (the cine camera's
// focus plane, say) becomes faceted world-space triangles with the material
// of its first element.

#include "engine/renderer/RenderScene.h"

class UWorld;

namespace kelvo::render {

// Appends the meshes (and their materials) to Scene. Triangles with an index
// outside the mesh's vertices or a non-finite corner are left out.
void AddStaticMeshes(const UWorld& World, kelvo::renderer::FRenderScene& Scene);

}  // namespace kelvo::render
