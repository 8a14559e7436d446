/*
 * Prepares the engine's high-resolution screenshot and triggers it on a viewport. A request
 * settles the file name first, then clamps the multiplier, scales both sides and fills the
 * engine's configuration, and only then calls the viewport. Any step that fails ends the request
 * before that call.
 */
#include "session/utilities/KelvoHighResScreenshot.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "desktop/DesktopServices.h"
#include "engine/core/ConfigCache.h"
#include "engine/core/Paths.h"
#include "engine/framework/HighResScreenshot.h"
#include "engine/framework/Viewport.h"
#include "session/utilities/KelvoFileUtilities.h"

namespace kelvo::screenshots {

namespace {

// The shot's file from a save dialog that starts in the folder of the last one.
bool AskForFileName(DesktopServices* Services, const FString& ConfigFile, FString& OutFileName) {
  if (!Services) return false;
  FString Folder;
  if (!GConfig()->GetString(files::RememberedFoldersSection, ScreenshotFolderKey, Folder, ConfigFile) || Folder.empty())
    Folder.assign(1, '/');  // not = "/": GCC 12 warns falsely (-Wrestrict) on that
  std::vector<FString> Chosen;
  if (!Services->ShowSaveFileDialog(nullptr, "Save Rendering As", Folder, FString(), "PNG File|*.png", 0, Chosen) ||
      Chosen.empty() || Chosen.front().empty())
    return false;
  OutFileName = Chosen.front();
  // Stored only after a choice, so a cancelled dialog leaves the remembered folder as it was.
  GConfig()->SetString(files::RememberedFoldersSection, ScreenshotFolderKey, FPaths::GetPath(OutFileName), ConfigFile);
  GConfig()->Flush(false, ConfigFile);
  return true;
}

// Side times multiplier, truncated; 0 when that is no size a texture can have.
uint32 ScaledSide(int32 Side, float Multiplier) {
  // A side of 1921 at 1.5 gives 2881.5, cut to 2881. Double is used because float holds whole
  // numbers exactly only up to 2^24.
  const double Scaled = std::trunc(double(Side) * double(Multiplier));
  // The range is checked before the cast because converting an out-of-range double to uint32 is
  // undefined.
  if (!(Scaled >= 1.0) || Scaled > double(FHighResScreenshotConfig::MaxTextureSize)) return 0;
  return uint32(Scaled);
}

}  // namespace

float ClampMultiplier(float ResMultiplier) {
  // Written as a negation so that NaN, which fails every ordered comparison, also ends up as 1. So
  // 0.5 gives 1 and 12 gives 10.
  if (!(ResMultiplier >= 1.0f)) return 1.0f;
  return std::min(ResMultiplier, 10.0f);
}

bool RequestHighResScreenShot(FViewport& Viewport, DesktopServices* Services, int32 ResX, int32 ResY,
                              float ResMultiplier, bool bUseCustomDepth, FString FileName, const FString& ConfigFile) {
  // A name given by the caller skips the dialog and leaves the remembered folder alone.
  if (FileName.empty() && !AskForFileName(Services, ConfigFile, FileName)) return false;
  const float Multiplier = ClampMultiplier(ResMultiplier);
  FHighResScreenshotConfig& Config = GetHighResScreenshotConfig();
  Config.ResolutionMultiplier = Multiplier;
  if (!Config.SetResolution(ScaledSide(ResX, Multiplier), ScaledSide(ResY, Multiplier), 1.0f)) return false;
  Config.SetFilename(std::move(FileName));
  Config.SetMaskEnabled(bUseCustomDepth);
  Config.SetHDRCapture(false);
  Config.SetForce128BitRendering(false);
  // Comes last because the call carries no arguments: the settings have to be in the configuration
  // beforehand.
  Viewport.TakeHighResScreenShot();
  return true;
}

}  // namespace kelvo::screenshots
