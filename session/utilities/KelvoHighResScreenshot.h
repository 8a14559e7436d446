#pragma once
// A high-resolution screenshot of the game's viewport, as the hub's
// TakeHighResScreenShot asks for it: the file (chosen in a save dialog that
// remembers its folder when none is given), the size times a multiplier of 1
// to 10, and whether the custom-depth mask is kept.

#include "engine/core/String.h"
#include "engine/core/Types.h"

class DesktopServices;
class FViewport;

namespace kelvo::screenshots {

// The key of the remembered folder in the section "Directories2".
inline constexpr const char* ScreenshotFolderKey = "Screenshot";

// ResMultiplier clamped to [1, 10]; 1 for a value that is no number.
float ClampMultiplier(float ResMultiplier);

// Configures the engine's high-resolution shot and asks Viewport for it. An
// empty FileName is asked for with a save dialog (Services, null for none).
// True when the shot was asked for; false for no file chosen or a size no
// texture can hold (ResX or ResY not above 0 included), with nothing asked.
bool RequestHighResScreenShot(FViewport& Viewport, DesktopServices* Services, int32 ResX, int32 ResY,
                              float ResMultiplier, bool bUseCustomDepth, FString FileName, const FString& ConfigFile);

}  // namespace kelvo::screenshots
