#pragma once
// The renderer's environment from an HDR row: the row's cube texture names
// an equirectangular image, decoded as linear radiance, turned by the row's
// rotation and scaled by its intensity. The decoded image is kept for the
// next frame, since a job renders many samples of one environment.

#include <memory>
#include <vector>

#include "engine/core/String.h"
#include "engine/renderer/RenderScene.h"

struct FHdrRow;

namespace kelvo::render {

class FHdrEnvironmentCache {
 public:
  // Fills Out's image, intensity and rotation from the row; false, with
  // Error, when the row has no texture or its image cannot be read. Out's
  // background settings are left as they are.
  bool Fill(const FHdrRow& Row, kelvo::renderer::FRenderEnvironment& Out, FString& Error);

 private:
  FString CachedFile;
  int32 Width = 0;
  int32 Height = 0;
  std::shared_ptr<const std::vector<FLinearColor>> Pixels;
};

// Linear radiance of an image file: HDR and EXR as they are, 8-bit formats
// through the sRGB curve. False, with Error, for a missing or unreadable file.
bool LoadLinearImage(const FString& File, int32& OutWidth, int32& OutHeight, std::vector<FLinearColor>& OutPixels,
                     FString& Error);

}  // namespace kelvo::render
