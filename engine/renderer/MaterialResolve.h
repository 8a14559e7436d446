#pragma once
// A material interface (parent defaults plus instance overrides) read into
// the renderer's flat material, by the parameter names of the glTF parent
// materials. All of those names live in MaterialResolve.cpp.

#include "engine/image/Material.h"
#include "engine/renderer/RenderScene.h"

namespace kelvo::renderer {

// Parameters the material chain does not have keep FRenderMaterial's defaults;
// textures that are not 2D textures with CPU pixels are left unbound.
FRenderMaterial ResolveRenderMaterial(const UMaterialInterface& Material);

}  // namespace kelvo::renderer
