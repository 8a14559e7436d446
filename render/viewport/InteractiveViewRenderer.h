#pragma once
// The game window's views drawn by the CPU rasteriser, for the screen: each
// pass renders one anti-aliasing sample per view and adds it to the view's
// sum, so a picture that moves costs one sample a frame and a resting one
// sharpens over the next frames until RestingSamples are in. A view starts
// over when what it shows changes (camera, materials, meshes, lights, the
// environment) or the window's size does. A resting view takes no snapshot
// of the scene: a digest of what it is drawn from (see ViewInputs.h) says
// whether anything moved.

#include <optional>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/IntPoint.h"
#include "engine/core/Math.h"
#include "engine/core/Types.h"
#include "engine/renderer/raster/Rasterizer.h"
#include "render/pipeline/ColorSpaceTransform.h"
#include "render/pipeline/HdrEnvironment.h"

class UGameViewportClient;

namespace kelvo::render {

class FInteractiveViewRenderer {
 public:
  static constexpr int32 RestingSamples = 16;

  // One pass over the client's local players' views into Pixels (Size, BGRA,
  // rows top down; outside the views it is left as it is). False when
  // nothing changed and every view has all its samples: Pixels untouched.
  bool DrawPass(UGameViewportClient& Client, FIntPoint Size, std::vector<FColor>& Pixels);

  // Samples in view Index's picture so far; 0 for a view not drawn.
  int32 GetSampleCount(int32 Index) const;
  // Snapshots of the scene taken so far, one per view and pass that needed one.
  int64 GetGatherCount() const noexcept { return GatherCount; }

 private:
  struct FView {
    uint64 Signature = 0;
    uint64 Inputs = 0;
    int32 X = 0, Y = 0, Width = 0, Height = 0;
    int32 Samples = 0;
    std::vector<FLinearColor> Sum;
    // The display transform the picture is shown through; -1 none.
    int32 Display = -1;
  };

  kelvo::renderer::FRasterizer Rasterizer;
  FHdrEnvironmentCache Environment;
  std::vector<FView> Views;
  FIntPoint LastSize{0, 0};
  bool bEnvironmentWarned = false;
  int64 GatherCount = 0;
};

// The colour space the game viewport's display configuration (set from
// "KELVO.ColorSpace") shows the views in; none while it is disabled, and then
// the views take the screen's sRGB curve.
std::optional<EOutputColorSpace> DisplayColorSpace(const UGameViewportClient& Client);

// A digest of what a scene shows, to tell whether a picture must start over.
uint64 SceneSignature(const kelvo::renderer::FRenderScene& Scene);

// The views outline the material the material list highlights: its meshes
// get stencil 1 and every other mesh 0, and the colour to draw comes back.
// Nothing (the scene untouched) when no material is highlighted.
std::optional<FLinearColor> MarkHighlightedMaterial(kelvo::renderer::FRenderScene& Scene);

}  // namespace kelvo::render
