/*
 * Follows pixels from a client's Draw through a canvas into a viewport. The canvas holds its own
 * pixels until Flush_GameThread writes them to the viewport, which has storage only between
 * InitResource and ReleaseResource. The client's game viewport needs none of these calls: reading
 * it draws the client at the current window size.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/framework/Canvas.h"
#include "engine/framework/GameViewportClient.h"
#include "engine/framework/Viewport.h"

namespace {

// Fills the canvas with one colour and then overwrites pixel 0, so a test can tell the clear from
// the later write and count the draws. Draw needs a canvas of at least one pixel.
class UStripeClient : public UGameViewportClient {
  KELVO_CLASS(UStripeClient, UGameViewportClient)
 public:
  int32 Draws = 0;
  void Draw(FViewport*, FCanvas* SceneCanvas) override {
    ++Draws;
    SceneCanvas->Clear(FColor(10, 20, 30, 40));
    SceneCanvas->GetPixels()[0] = FColor(255, 0, 0);
  }
};
KELVO_IMPLEMENT_CLASS(UStripeClient, "StripeClient", "/Script/FrameworkTests")

TEST(Viewports, AnOffscreenViewportHasPixelsOnlyWhileItsResourceLives) {
  auto* Client = NewObject<UStripeClient>(GetTransientPackage());
  FDummyViewport Viewport(Client);
  Viewport.SetInitialSize(FIntPoint(4, 3));
  // Starts with one element so that the failed read can be seen to empty the vector.
  std::vector<FColor> Pixels(1);
  EXPECT_FALSE(Viewport.ReadPixels(Pixels));
  EXPECT_TRUE(Pixels.empty());

  Viewport.InitResource();
  ASSERT_TRUE(Viewport.ReadPixels(Pixels));
  EXPECT_EQ(Pixels, std::vector<FColor>(12, FColor(0, 0, 0, 255))) << "black until drawn";

  // The canvas takes its size from the viewport here, when it is built.
  FCanvas Canvas(&Viewport, nullptr, ERHIFeatureLevel::SM5);
  EXPECT_EQ(Canvas.GetSize(), FIntPoint(4, 3));
  Client->Draw(&Viewport, &Canvas);
  ASSERT_TRUE(Viewport.ReadPixels(Pixels));
  EXPECT_EQ(Pixels[0], FColor(0, 0, 0, 255)) << "deferred: nothing reaches the target before the flush";
  EXPECT_TRUE(Canvas.Flush_GameThread());
  ASSERT_TRUE(Viewport.ReadPixels(Pixels));
  EXPECT_EQ(Pixels[0], FColor(255, 0, 0));
  // Index 11 is the last of the 4 x 3 pixels, so the clear covered the whole target.
  EXPECT_EQ(Pixels[11], FColor(10, 20, 30, 40));

  Viewport.ReleaseResource();
  EXPECT_FALSE(Canvas.Flush_GameThread()) << "no pixels to write into";
  EXPECT_FALSE(Viewport.ReadPixels(Pixels));
}

TEST(Viewports, ACanvasOfAnotherSizeOrWithoutATargetWritesNothing) {
  FDummyViewport Viewport(nullptr);
  Viewport.SetInitialSize(FIntPoint(4, 4));
  FCanvas Canvas(&Viewport, nullptr, ERHIFeatureLevel::SM5);
  // The canvas was built for 4 x 4 and keeps that size, while the viewport now gets 2 x 2 pixels;
  // the flush must refuse rather than write 16 pixels into 4.
  Viewport.SetInitialSize(FIntPoint(2, 2));
  Viewport.InitResource();
  EXPECT_FALSE(Canvas.Flush_GameThread());
  FCanvas Orphan(nullptr, nullptr, ERHIFeatureLevel::SM5);
  EXPECT_TRUE(Orphan.GetPixels().empty());
  EXPECT_FALSE(Orphan.Flush_GameThread());
  FDummyViewport Negative(nullptr);
  // Each axis is clamped by itself: -5 becomes 0 and the 3 stays.
  Negative.SetInitialSize(FIntPoint(-5, 3));
  EXPECT_EQ(Negative.GetSizeXY(), FIntPoint(0, 3));
}

TEST(Viewports, TheGameViewportIsTheWindowDrawnWhenRead) {
  auto* Client = NewObject<UStripeClient>(GetTransientPackage());
  FViewport* Window = Client->GetGameViewport();
  ASSERT_NE(Window, nullptr);
  EXPECT_EQ(Window->GetClient(), Client);
  Client->SetViewportSize(FVector2D(6, 2));
  EXPECT_EQ(Window->GetSizeXY(), FIntPoint(6, 2));
  std::vector<FColor> Pixels;
  // The test never calls Draw; the one draw counted below comes from this read.
  ASSERT_TRUE(Window->ReadPixels(Pixels));
  EXPECT_EQ(Client->Draws, 1);
  ASSERT_EQ(Pixels.size(), 12u);
  EXPECT_EQ(Pixels[0], FColor(255, 0, 0));
  Client->SetViewportSize(FVector2D(3, 3));
  ASSERT_TRUE(Window->ReadPixels(Pixels));
  EXPECT_EQ(Pixels.size(), 9u) << "follows the window's size";
  // The count stays at 2, one draw for the 6 x 2 read and one for the 3 x 3 read.
  Client->SetViewportSize(FVector2D(3, 0));
  EXPECT_FALSE(Window->ReadPixels(Pixels));
  EXPECT_EQ(Client->Draws, 2) << "a window without area is not drawn";
}

}  // namespace
