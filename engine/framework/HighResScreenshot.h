#pragma once
// The engine's high-resolution screenshot configuration: the size, file and
// options of the next high-resolution shot a viewport takes.

#include <utility>

#include "engine/core/String.h"
#include "engine/core/Types.h"

struct FHighResScreenshotConfig {
  // The largest side of a texture the renderer can make.
  static constexpr uint32 MaxTextureSize = 16384;

  // False, with nothing changed, for a side of 0 or beyond MaxTextureSize.
  bool SetResolution(uint32 InResolutionX, uint32 InResolutionY, float InResolutionScale = 1.0f);
  void SetFilename(FString Filename) { FilenameOverride = std::move(Filename); }
  void SetMaskEnabled(bool bEnabled) { bMaskEnabled = bEnabled; }
  void SetHDRCapture(bool bCapture) { bCaptureHDR = bCapture; }
  void SetForce128BitRendering(bool bForce) { bForce128BitRendering = bForce; }

  float ResolutionMultiplier = 1.0f;
  uint32 ResolutionX = 0;
  uint32 ResolutionY = 0;
  float ResolutionScale = 1.0f;
  FString FilenameOverride;
  bool bMaskEnabled = false;
  bool bCaptureHDR = false;
  bool bForce128BitRendering = false;
};

// The one configuration of the running engine.
FHighResScreenshotConfig& GetHighResScreenshotConfig();
