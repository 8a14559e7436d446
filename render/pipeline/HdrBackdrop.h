#pragma once
// The HDR row's projection geometry as the renderers' backdrop: its geometry
// type chooses the shape and its height is the projection's height.

#include "engine/renderer/RenderScene.h"
#include "session/scenes/SceneRows.h"

namespace kelvo::render {

kelvo::renderer::EBackdropShape BackdropShapeOf(EHDRGeometryType GeometryType);

// Shape and projection height from the row; the placement stays.
void ApplyHdrRow(const FHdrRow& Row, kelvo::renderer::FRenderBackdrop& InOutBackdrop);

}  // namespace kelvo::render
