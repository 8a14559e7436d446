/*
 * Averages several renders that differ only in their sample index: the first goes straight into
 * Out, later ones are added to it, and the sum is divided at the end. After a failure Out may hold
 * an unfinished sum and must not be used as a picture.
 */
#include "engine/renderer/LensSampling.h"

#include <algorithm>

namespace kelvo::renderer {

namespace {

void Add(FRenderedImage& Sum, const FRenderedImage& Image) {
  if (Sum.Pixels.size() != Image.Pixels.size()) return;
  for (size_t I = 0; I < Sum.Pixels.size(); ++I) {
    FLinearColor& S = Sum.Pixels[I];
    const FLinearColor& P = Image.Pixels[I];
    S.R += P.R, S.G += P.G, S.B += P.B, S.A += P.A;
  }
  // Coverage and shadow planes may be empty or differ in length; only the part both images have is
  // added.
  for (size_t I = 0; I < Sum.LayerCoverage.size() && I < Image.LayerCoverage.size(); ++I)
    Sum.LayerCoverage[I] += Image.LayerCoverage[I];
  for (size_t I = 0; I < Sum.ShadowOpacity.size() && I < Image.ShadowOpacity.size(); ++I)
    Sum.ShadowOpacity[I] += Image.ShadowOpacity[I];
}

void Scale(FRenderedImage& Image, float K) {
  for (FLinearColor& P : Image.Pixels) P = FLinearColor(P.R * K, P.G * K, P.B * K, P.A * K);
  for (float& C : Image.LayerCoverage) C *= K;
  for (float& S : Image.ShadowOpacity) S *= K;
}

}  // namespace

bool RenderLensPositions(const IRenderer& Renderer, const FRenderScene& Scene, const FRenderSettings& Settings,
                         int32 FirstIndex, int32 Calls, FRenderedImage& Out, FString& Error) {
  Calls = std::max(Calls, 1);
  // Lives outside the loop because the progress callback reads it by reference: with 16 calls,
  // halfway through Call = 4 reports 4.5 / 16, about 0.28.
  int32 Call = 0;
  FRenderSettings Each = Settings;
  // Each call reports its share of the whole (the callback runs on the render's threads, within the call).
  if (Settings.Progress && Calls > 1)
    Each.Progress = [&Settings, &Call, Calls](float Fraction) {
      Settings.Progress((float(Call) + Fraction) / float(Calls));
    };
  Each.TemporalSampleIndex = FirstIndex;
  if (!Renderer.Render(Scene, Each, Out, Error)) return false;
  for (Call = 1; Call < Calls; ++Call) {
    Each.TemporalSampleIndex = FirstIndex + Call;
    FRenderedImage Image;
    if (!Renderer.Render(Scene, Each, Image, Error)) return false;
    Add(Out, Image);
  }
  // A single call is already the mean.
  if (Calls > 1) Scale(Out, 1.0f / float(Calls));
  return true;
}

}  // namespace kelvo::renderer
