/*
 * Tests the request for a high-resolution still: how the multiplier is limited, which sizes are
 * accepted and where the file name comes from. An accepted request leaves its traces in two
 * places, the global screenshot config and the viewport's request flag, and the tests read both.
 * Dialogs are answered from a script that must be queued before the request that uses it.
 * Remembered folders go to an ini file in the test's temporary folder.
 */
#include "session/utilities/KelvoHighResScreenshot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

#include "desktop/KDesktopPlatformModule.h"
#include "engine/core/ConfigCache.h"
#include "engine/core/tests/TempDir.h"
#include "engine/framework/HighResScreenshot.h"
#include "engine/framework/Viewport.h"
#include "engine/platform/PlatformFileDialogs.h"
#include "engine/platform/ScriptedFileDialogs.h"
#include "session/utilities/KelvoFileUtilities.h"

namespace shots = kelvo::screenshots;

namespace {

TEST(KelvoHighResScreenshot, TheMultiplierStaysBetweenOneAndTen) {
  // Values outside the range take the nearer bound. NaN needs its own case because every ordered
  // comparison with it is false, so simple bound checks could let it through; it must become 1.
  const std::pair<float, float> Cases[] = {{25.0f, 10.0f},
                                           {0.5f, 1.0f},
                                           {1.0f, 1.0f},
                                           {2.5f, 2.5f},
                                           {10.0f, 10.0f},
                                           {-3.0f, 1.0f},
                                           {std::numeric_limits<float>::quiet_NaN(), 1.0f},
                                           {std::numeric_limits<float>::infinity(), 10.0f}};
  for (const auto& [In, Out] : Cases) EXPECT_EQ(shots::ClampMultiplier(In), Out) << In;
}

class KelvoHighResScreenshotRequest : public ::testing::Test {
 protected:
  // The config is one object shared by the whole process, so it is put back to its defaults lest
  // one test see the sizes or file name of another.
  void SetUp() override { GetHighResScreenshotConfig() = FHighResScreenshotConfig(); }
  bool Request(int32 X, int32 Y, float M, bool bMask, const FString& File) {
    return shots::RequestHighResScreenShot(Viewport, KDesktopPlatformModule::GetDesktopServices(), X, Y, M, bMask, File,
                                           Ini);
  }

  // The order matters: Ini is built from Dir, and UseScript refers to Script. Members are
  // destroyed in reverse, so the scripted backend is released before the script it uses.
  FTempDir Dir;
  const FString Ini = Dir / "User.ini";
  FViewport Viewport{nullptr};
  FScriptedFileDialogs Script;
  FScopedFileDialogBackend UseScript{Script};
};

TEST_F(KelvoHighResScreenshotRequest, SizesAreMultipliedAndRefusedBeyondATexture) {
  struct FCase {
    int32 X, Y;
    float M;
    bool bAsked;
    uint32 OutX, OutY;
  };
  // The multiplier is clamped before it is applied: 640x360 at 25 becomes 6400x3600. A fraction
  // does not round up here, since 3 * 1.5 = 4.5 gives 4. 1920 * 10 = 19200 is refused as too
  // large, and the largest int32 times 10 must be refused as well instead of wrapping to a small
  // size.
  const FCase Cases[] = {
      {1920, 1080, 2.0f, true, 3840, 2160},
      {640, 360, 25.0f, true, 6400, 3600},
      {640, 360, 0.5f, true, 640, 360},
      {3, 3, 1.5f, true, 4, 4},
      {1920, 1080, 10.0f, false, 0, 0},
      {0, 100, 1.0f, false, 0, 0},
      {-5, 100, 1.0f, false, 0, 0},
      {100, -1, 1.0f, false, 0, 0},
      {std::numeric_limits<int32>::max(), 1, 10.0f, false, 0, 0},
  };
  for (const FCase& Case : Cases) {
    // Both traces are cleared for each case. A refused case expects 0x0 and no request, which
    // would fail on leftovers from an accepted case before it.
    GetHighResScreenshotConfig() = FHighResScreenshotConfig();
    Viewport.ClearHighResScreenshotRequest();
    EXPECT_EQ(Request(Case.X, Case.Y, Case.M, true, Dir / "shot.png"), Case.bAsked) << Case.X << "x" << Case.Y;
    EXPECT_EQ(Viewport.IsHighResScreenshotRequested(), Case.bAsked);
    const FHighResScreenshotConfig& Config = GetHighResScreenshotConfig();
    EXPECT_EQ(Config.ResolutionX, Case.OutX);
    EXPECT_EQ(Config.ResolutionY, Case.OutY);
    if (!Case.bAsked) continue;
    EXPECT_EQ(Config.ResolutionMultiplier, shots::ClampMultiplier(Case.M));
    // The sizes checked above already include the multiplier, so the scale has to stay 1.
    EXPECT_EQ(Config.ResolutionScale, 1.0f);
    EXPECT_EQ(Config.FilenameOverride, Dir / "shot.png");
    EXPECT_TRUE(Config.bMaskEnabled);
    EXPECT_FALSE(Config.bCaptureHDR);
    EXPECT_FALSE(Config.bForce128BitRendering);
  }
  EXPECT_TRUE(Script.GetRequests().empty()) << "a named file needs no dialog";
}

TEST_F(KelvoHighResScreenshotRequest, WithoutAFileTheDialogAsksAndRemembersItsFolder) {
  Script.QueueCancel();
  // An empty file name brings up the dialog, and cancelling it ends the request before the
  // viewport is touched.
  EXPECT_FALSE(Request(100, 100, 1, false, ""));
  EXPECT_FALSE(Viewport.IsHighResScreenshotRequested());
  ASSERT_EQ(Script.GetRequests().size(), 1u);
  const FScriptedFileDialogs::FRequest& First = Script.GetRequests().back();
  EXPECT_EQ(First.Kind, FScriptedFileDialogs::EKind::Save);
  EXPECT_EQ(First.Title, "Save Rendering As");
  EXPECT_EQ(First.DefaultPath, "/");
  EXPECT_EQ(First.DefaultFile, "");
  ASSERT_EQ(First.Filters.size(), 1u);
  EXPECT_EQ(First.Filters[0], (FFileDialogFilter{"PNG File", "*.png"}));

  // The dialog starts only in folders that are there.
  std::filesystem::create_directories(std::filesystem::path(Dir / "shots"));
  Script.QueueAnswer({Dir / "shots/a.png"});
  ASSERT_TRUE(Request(100, 100, 1, false, ""));
  EXPECT_EQ(GetHighResScreenshotConfig().FilenameOverride, Dir / "shots/a.png");
  EXPECT_FALSE(GetHighResScreenshotConfig().bMaskEnabled);
  FString Remembered;
  ASSERT_TRUE(
      GConfig()->GetString(kelvo::files::RememberedFoldersSection, shots::ScreenshotFolderKey, Remembered, Ini));
  EXPECT_EQ(Remembered, Dir / "shots");

  // This request is cancelled on purpose; it is made just to see that the dialog now starts in the
  // folder of the last choice.
  Script.QueueCancel();
  Request(100, 100, 1, false, "");
  EXPECT_EQ(Script.GetRequests().back().DefaultPath, Dir / "shots");

  // A size that is refused still remembers the folder the user chose.
  Script.QueueAnswer({Dir / "big/b.png"});
  // 100000 is too wide even at a multiplier of 1. That "big" is remembered all the same shows that
  // the dialog and its bookkeeping come before the size check.
  EXPECT_FALSE(Request(100000, 100, 1, false, ""));
  ASSERT_TRUE(
      GConfig()->GetString(kelvo::files::RememberedFoldersSection, shots::ScreenshotFolderKey, Remembered, Ini));
  EXPECT_EQ(Remembered, Dir / "big");
}

TEST_F(KelvoHighResScreenshotRequest, NoDialogServiceMeansNoShot) {
  // The file name is empty, so a dialog would be needed; with null services the request fails and
  // the viewport is left alone.
  EXPECT_FALSE(shots::RequestHighResScreenShot(Viewport, nullptr, 100, 100, 1, false, "", Ini));
  EXPECT_FALSE(Viewport.IsHighResScreenshotRequested());
}

}  // namespace
