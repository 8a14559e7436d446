/*
 * Renders the world from the component's own transform into its render target. A capture builds
 * the view, gathers the world into a scene snapshot, rasterises and post-processes it, then writes
 * 8-bit pixels. Ticking takes the same path as a direct call, and a failure at any stage returns
 * before the write.
 */
#include "engine/components/SceneCaptureComponent2D.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/framework/World.h"
#include "engine/image/TextureRenderTarget2D.h"
#include "engine/components/SceneGather.h"
#include "engine/renderer/postprocess/PostProcess.h"
#include "engine/renderer/raster/Rasterizer.h"

KELVO_IMPLEMENT_CLASS(USceneCaptureComponent2D, "SceneCaptureComponent2D", "/Script/Engine")

namespace {

// Rounds to nearest, so 0.5 gives floor(128.0) = 128. The limit of 255 must come before the cast,
// because converting a larger float to uint8 is undefined.
uint8 ToByte(float Value) {
  if (!(Value > 0.0f)) return 0;  // NaN too
  return static_cast<uint8>(std::min(std::floor(Value * 255.0f + 0.5f), 255.0f));
}

// Values above 1 are cut to 1 before the curve, so highlights brighter than white all end up as
// the same white.
float LinearToSrgb(float Value) {
  if (!(Value > 0.0f)) return 0.0f;
  Value = std::min(Value, 1.0f);
  return Value <= 0.0031308f ? Value * 12.92f : 1.055f * std::pow(Value, 1.0f / 2.4f) - 0.055f;
}

}  // namespace

USceneCaptureComponent2D::USceneCaptureComponent2D() { PrimaryComponentTick.bCanEverTick = true; }

FMinimalViewInfo USceneCaptureComponent2D::GetCaptureView() const {
  FMinimalViewInfo View;
  View.Location = GetComponentLocation();
  View.Rotation = GetComponentRotation();
  View.FOV = FOVAngle;
  // Without a target of positive height the view keeps its default aspect ratio, which also avoids
  // a division by zero.
  if (TextureTarget && TextureTarget->SizeY > 0)
    View.AspectRatio = static_cast<float>(TextureTarget->SizeX) / static_cast<float>(TextureTarget->SizeY);
  View.PostProcessBlendWeight = PostProcessBlendWeight;
  View.PostProcessSettings = PostProcessSettings;
  return View;
}

bool USceneCaptureComponent2D::CaptureScene() {
  const UWorld* World = GetWorld();
  FRenderTarget* Target = IsValid(TextureTarget) ? TextureTarget->GameThread_GetRenderTargetResource() : nullptr;
  if (!World || !Target) return false;
  const FIntPoint Size = Target->GetSizeXY();
  kelvo::renderer::FRenderScene Scene;
  if (!kelvo::renderer::GatherRenderScene(*World, GetCaptureView(), Scene)) return false;
  kelvo::renderer::FRenderSettings Settings;
  Settings.Width = Size.X;
  Settings.Height = Size.Y;
  kelvo::renderer::FRenderedImage Image;
  FString Error;
  if (!kelvo::renderer::FRasterizer().Render(Scene, Settings, Image, Error)) {
    KELVO_LOG(LogRenderer, Warning, "Scene capture not drawn: %s", Error.c_str());
    return false;
  }
  // The capture takes the camera's post-process values too (CopyCameraSettingsToSceneCapture).
  kelvo::renderer::ApplyPostProcess(Scene.Camera.PostProcess, Image.Width, Image.Height, Image.Pixels);
  // The encoding is chosen after post-processing, which therefore works on linear values. Alpha is
  // not a colour and skips the curve in both cases.
  const bool bSrgb = TextureTarget->RenderTargetFormat == RTF_RGBA8_SRGB;
  std::vector<FColor> Pixels;
  Pixels.reserve(Image.Pixels.size());
  for (const FLinearColor& Pixel : Image.Pixels) {
    auto Channel = [bSrgb](float Value) { return ToByte(bSrgb ? LinearToSrgb(Value) : Value); };
    // As the engine's scene captures do, alpha holds 1 - opacity.
    Pixels.emplace_back(Channel(Pixel.R), Channel(Pixel.G), Channel(Pixel.B), ToByte(1.0f - Pixel.A));
  }
  return Target->WritePixels(Pixels);
}

void USceneCaptureComponent2D::TickComponent(float DeltaTime, ELevelTick TickType,
                                             FActorComponentTickFunction* ThisTickFunction) {
  Super::TickComponent(DeltaTime, TickType, ThisTickFunction);
  // The result is ignored: a capture that fails is simply tried again on the next tick.
  if (bCaptureEveryFrame && IsValid(TextureTarget)) CaptureScene();
}
