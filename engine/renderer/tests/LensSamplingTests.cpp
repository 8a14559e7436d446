/*
 * Runs RenderLensPositions against a stub renderer, so the calls it makes and the way it combines
 * them are checked without real drawing. The stub logs its calls and can refuse one; the tests
 * compare that log with the combined image, the progress reports and the error.
 */
#include "engine/renderer/LensSampling.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace kelvo::renderer {
namespace {

// Draws every pixel as its call's sample index, so a mean shows which calls went in.
class FIndexRenderer : public IRenderer {
 public:
  // Sample index to refuse; -1 matches none of the indices these tests use.
  int32 FailAt = -1;
  // Mutable because Render is const yet has to log its calls.
  mutable std::vector<int32> Indices;
  bool Render(const FRenderScene&, const FRenderSettings& Settings, FRenderedImage& Out,
              FString& Error) const override {
    // Logged before the refusal check, so a refused call counts too.
    Indices.push_back(Settings.TemporalSampleIndex);
    if (Settings.TemporalSampleIndex == FailAt) {
      Error = "refused";
      return false;
    }
    const float V = float(Settings.TemporalSampleIndex);
    Out.Width = 2, Out.Height = 1;
    Out.Pixels.assign(2, FLinearColor(V, V, V, 1));
    Out.LayerCoverage.assign(2, V);
    Out.Stencil.assign(2, uint8(Settings.TemporalSampleIndex));
    if (Settings.Progress) Settings.Progress(1.0f);
    return true;
  }
};

TEST(LensSampling, CallsWalkTheSequenceAndTheirMeanIsThePicture) {
  FIndexRenderer Renderer;
  FRenderSettings Settings;
  std::vector<float> Reported;
  Settings.Progress = [&Reported](float F) { Reported.push_back(F); };
  FRenderedImage Out;
  FString Error;
  ASSERT_TRUE(RenderLensPositions(Renderer, FRenderScene(), Settings, 8, 4, Out, Error));
  EXPECT_EQ(Renderer.Indices, (std::vector<int32>{8, 9, 10, 11}));
  // (8 + 9 + 10 + 11) / 4 = 9.5.
  EXPECT_FLOAT_EQ(Out.Pixels[0].R, 9.5f);
  EXPECT_FLOAT_EQ(Out.Pixels[1].A, 1.0f);
  EXPECT_FLOAT_EQ(Out.LayerCoverage[0], 9.5f);
  EXPECT_EQ(Out.Stencil[0], 8) << "the first call's stencil";
  EXPECT_EQ(Reported, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f})) << "each call its share";

  // One call (or none asked for) is the renderer's own picture.
  FIndexRenderer Single;
  // A count of 0 still makes one call, at the starting index 3.
  ASSERT_TRUE(RenderLensPositions(Single, FRenderScene(), Settings, 3, 0, Out, Error));
  EXPECT_EQ(Single.Indices, (std::vector<int32>{3}));
  EXPECT_FLOAT_EQ(Out.Pixels[0].R, 3.0f);
}

TEST(LensSampling, AFailedCallFailsThePictureWithItsError) {
  FIndexRenderer Renderer;
  Renderer.FailAt = 2;
  FRenderedImage Out;
  FString Error;
  EXPECT_FALSE(RenderLensPositions(Renderer, FRenderScene(), FRenderSettings(), 0, 16, Out, Error));
  EXPECT_EQ(Error, "refused");
  // Indices 0, 1 and the refused 2, out of 16 asked for.
  EXPECT_EQ(Renderer.Indices.size(), 3u) << "no calls after the failure";
}

}  // namespace
}  // namespace kelvo::renderer
