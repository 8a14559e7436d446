/*
 * Checks and stores the screenshot size, and hands out one shared configuration that is built on
 * first use.
 */
#include "engine/framework/HighResScreenshot.h"

bool FHighResScreenshotConfig::SetResolution(uint32 InResolutionX, uint32 InResolutionY, float InResolutionScale) {
  // Both sides are tested before the first store: 16384 passes, 16385 changes nothing.
  if (InResolutionX == 0 || InResolutionY == 0 || InResolutionX > MaxTextureSize || InResolutionY > MaxTextureSize)
    return false;
  ResolutionX = InResolutionX;
  ResolutionY = InResolutionY;
  ResolutionScale = InResolutionScale;
  return true;
}

FHighResScreenshotConfig& GetHighResScreenshotConfig() {
  static FHighResScreenshotConfig Config;
  return Config;
}
