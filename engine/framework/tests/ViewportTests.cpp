/*
 * Checks three separate promises about viewports and screenshots: a resize is announced once per
 * real change in whole pixels, a screenshot request stays set until it is cleared, and a
 * screenshot resolution outside the allowed range changes nothing. The resize test listens through
 * a log object that subscribes to the shared resize event for as long as it lives.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "engine/framework/GameViewportClient.h"
#include "engine/framework/HighResScreenshot.h"
#include "engine/framework/Viewport.h"

namespace {

// Records every resize notification while it lives.
class FResizeLog {
 public:
  FResizeLog() {
    // The handler captures this, so the destructor has to unsubscribe it and the class cannot be
    // copied: a copy would share the handle while the handler still wrote to the first object.
    Handle = FViewport::ViewportResizedEvent.AddLambda([this](FViewport* Viewport, uint32 Code) {
      // The size is read during the notification, so an entry keeps the size of that moment even
      // if the viewport changes later.
      Sizes.push_back({Viewport, Viewport->GetSizeXY(), Code});
    });
  }
  ~FResizeLog() { FViewport::ViewportResizedEvent.Remove(Handle); }
  FResizeLog(const FResizeLog&) = delete;
  FResizeLog& operator=(const FResizeLog&) = delete;

  struct FEntry {
    FViewport* Viewport;
    FIntPoint Size;
    uint32 Code;
  };
  std::vector<FEntry> Sizes;

 private:
  FDelegateHandle Handle;
};

TEST(Viewport, EachChangeOfTheGameViewportsSizeIsToldOnce) {
  auto* Client = NewObject<UGameViewportClient>();
  Client->SetViewportSize(FVector2D(640, 480));
  FViewport* Viewport = Client->GetGameViewport();
  ASSERT_NE(Viewport, nullptr);
  // Created after the first size is set, so the change to 640 x 480 is not in the log.
  FResizeLog Log;

  Client->SetViewportSize(FVector2D(1920, 1080));
  Client->SetViewportSize(FVector2D(1920, 1080));      // the same size again: no change
  // The size is rounded, not cut off: 1079.8 counts as 1080, where truncation would give 1079 and
  // a further event.
  Client->SetViewportSize(FVector2D(1920.2, 1079.8));  // still the same whole pixels
  // A negative number and a NaN both become 0 pixels, which makes this the second and last logged
  // change.
  Client->SetViewportSize(FVector2D(-5, std::numeric_limits<double>::quiet_NaN()));
  EXPECT_EQ(Client->GetViewportSize().X, -5) << "the client keeps the size it was given";
  Client->SetViewportSize(FVector2D(0, 0));  // as empty as the size before
  ASSERT_EQ(Log.Sizes.size(), 2u);
  EXPECT_EQ(Log.Sizes[0].Viewport, Viewport);
  EXPECT_EQ(Log.Sizes[0].Size, FIntPoint(1920, 1080));
  EXPECT_EQ(Log.Sizes[0].Code, 0u);
  EXPECT_EQ(Log.Sizes[1].Size, FIntPoint(0, 0));
}

TEST(Viewport, AHighResolutionShotIsAskedOfTheNextFrame) {
  FViewport Viewport(nullptr);
  EXPECT_FALSE(Viewport.IsHighResScreenshotRequested());
  Viewport.TakeHighResScreenShot();
  EXPECT_TRUE(Viewport.IsHighResScreenshotRequested());
  Viewport.ClearHighResScreenshotRequest();
  EXPECT_FALSE(Viewport.IsHighResScreenshotRequested());
}

// Tries both limits, one past the upper limit on each axis, and zero on each axis.
TEST(HighResScreenshotConfig, RefusesSizesNoTextureCanHold) {
  struct FCase {
    uint32 X, Y;
    bool bAccepted;
  };
  constexpr uint32 Max = FHighResScreenshotConfig::MaxTextureSize;
  const FCase Cases[] = {
      {1920, 1080, true},   {1, 1, true},   {Max, Max, true}, {Max + 1, 10, false},
      {10, Max + 1, false}, {0, 10, false}, {10, 0, false},   {0xFFFFFFFFu, 1, false},
  };
  for (const FCase& Case : Cases) {
    FHighResScreenshotConfig Config;
    // Starts from a known state of 7 x 5 at scale 2. A refused call must leave all three values
    // alone, while an accepted call without a scale sets it back to 1.
    Config.SetResolution(7, 5, 2.0f);
    EXPECT_EQ(Config.SetResolution(Case.X, Case.Y), Case.bAccepted) << Case.X << "x" << Case.Y;
    const FIntPoint Expected = Case.bAccepted ? FIntPoint(int32(Case.X), int32(Case.Y)) : FIntPoint(7, 5);
    EXPECT_EQ(FIntPoint(int32(Config.ResolutionX), int32(Config.ResolutionY)), Expected);
    EXPECT_EQ(Config.ResolutionScale, Case.bAccepted ? 1.0f : 2.0f);
  }
}

}  // namespace
