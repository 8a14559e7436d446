#pragma once
// Frame set-up: meshes projected, clipped at the near plane, culled and
// binned into tiles (translucent ones far to near); the shadow casters.

#include "engine/renderer/raster/RasterFrame.h"

namespace kelvo::renderer::raster {

void PrepareMeshes(FFrame& Fr);
// Rough size of the scene (its bounding box diagonal), for offsets that must scale with it.
float SceneSize(const FRenderScene& Scene);
void PrepareShadows(FFrame& Fr, const FShadowCasterCache& Cache);

}  // namespace kelvo::renderer::raster
