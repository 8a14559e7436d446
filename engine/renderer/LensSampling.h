#pragma once
// Depth of field for a renderer that looks from one point of the lens per
// call (the rasteriser): the picture is the mean of calls from several
// points, each call one step further along the sample sequence.

#include "engine/renderer/RenderScene.h"

namespace kelvo::renderer {

// Lens positions a whole picture with depth of field takes.
inline constexpr int32 kLensPositionsPerPicture = 16;

// Renders Calls times (at least once), with TemporalSampleIndex FirstIndex,
// FirstIndex + 1 and so on, and averages the colour, the layer coverage and
// the ground's shadow; the stencil is the first call's. Settings.Progress
// hears the share of all calls done. False, with Error, when a call fails.
bool RenderLensPositions(const IRenderer& Renderer, const FRenderScene& Scene, const FRenderSettings& Settings,
                         int32 FirstIndex, int32 Calls, FRenderedImage& Out, FString& Error);

}  // namespace kelvo::renderer
