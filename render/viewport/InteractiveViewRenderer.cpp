#include "render/viewport/InteractiveViewRenderer.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "engine/core/Log.h"
#include "engine/framework/GameInstance.h"
#include "engine/framework/GameViewportClient.h"
#include "engine/framework/LocalPlayer.h"
#include "engine/framework/OpenColorIO.h"
#include "engine/framework/PlayerController.h"
#include "engine/framework/World.h"
#include "engine/components/SceneGather.h"
#include "engine/renderer/postprocess/Outline.h"
#include "engine/renderer/postprocess/PostProcess.h"
#include "render/pipeline/HdrBackdrop.h"
#include "render/pipeline/ColorSpaceTransform.h"
#include "render/pipeline/MovieFrameConversion.h"
#include "render/viewport/ViewDigest.h"
#include "render/viewport/ViewInputs.h"
#include "session/KelvoSubsystem.h"

namespace kelvo::render {
using kelvo::renderer::FRenderScene;

// Two scenes with the same digest count as the same picture, so whatever should restart the
// averaging has to be added here.
uint64 SceneSignature(const FRenderScene& Scene) {
  FViewDigest D;
  D.Add(Scene.Camera);
  D.Add(Scene.Materials.size());
  for (const auto& M : Scene.Materials) D.Add(M);
  D.Add(Scene.Meshes.size());
  for (const auto& Mesh : Scene.Meshes) {
    D.Add(Mesh.Positions.size()), D.Add(Mesh.Indices.size()), D.Add(Mesh.MaterialIndex), D.Add(Mesh.Stencil);
    // A moved mesh moves its first and last points.
    if (!Mesh.Positions.empty()) D.Add(Mesh.Positions.front()), D.Add(Mesh.Positions.back());
  }
  D.Add(Scene.Lights.size());
  for (const auto& L : Scene.Lights) D.Add(L.Type), D.Add(L.Position), D.Add(L.Direction), D.Add(L.Radiance);
  D.Add(Scene.Environment);
  D.Add(Scene.Backdrop);
  return D.Get();
}

std::optional<FLinearColor> MarkHighlightedMaterial(FRenderScene& Scene) {
  const auto Highlighted = [&Scene](const kelvo::renderer::FRenderMesh& Mesh) {
    return Mesh.MaterialIndex >= 0 && size_t(Mesh.MaterialIndex) < Scene.Materials.size() &&
           Scene.Materials[size_t(Mesh.MaterialIndex)].IsHighlighted();
  };
  const auto First = std::find_if(Scene.Meshes.begin(), Scene.Meshes.end(), Highlighted);
  // Without a highlight the stencils stay the world's.
  if (First == Scene.Meshes.end()) return std::nullopt;
  for (auto& Mesh : Scene.Meshes) Mesh.Stencil = Highlighted(Mesh) ? 1 : 0;
  return Scene.Materials[size_t(First->MaterialIndex)].HighlightColor;
}

std::optional<EOutputColorSpace> DisplayColorSpace(const UGameViewportClient& Client) {
  const FOpenColorIODisplayConfiguration* Display = FOpenColorIODisplayManager::Get().GetDisplayConfiguration(&Client);
  if (!Display || !Display->bIsEnabled) return std::nullopt;
  return OutputColorSpaceFromName(Display->ColorConfiguration.DestinationColorSpace.ColorSpaceName);
}

namespace {
// Thick enough to see on a large window, two pixels at least.
int32 OutlineThickness(int32 Width, int32 Height) { return std::max(2, std::min(Width, Height) / 300); }
}  // namespace

int32 FInteractiveViewRenderer::GetSampleCount(int32 Index) const {
  return Index >= 0 && Index < static_cast<int32>(Views.size()) ? Views[static_cast<size_t>(Index)].Samples : 0;
}

bool FInteractiveViewRenderer::DrawPass(UGameViewportClient& Client, FIntPoint Size, std::vector<FColor>& Pixels) {
  const UWorld* World = Client.GetWorld();
  if (!World || Size.X <= 0 || Size.Y <= 0) return false;
  bool bResized = false;
  if (Pixels.size() != static_cast<size_t>(Size.Area()) || !(LastSize == Size)) {
    Pixels.assign(static_cast<size_t>(Size.Area()), FColor(24, 24, 28));
    LastSize = Size;
    bResized = true;
  }
  UGameInstance* GameInstance = Client.GetGameInstance();
  UKelvoSubsystem* Hub = GameInstance ? GameInstance->GetSubsystem<UKelvoSubsystem>() : nullptr;
  const std::vector<ULocalPlayer*> Players = Client.GetLocalPlayers();
  if (Views.size() != Players.size()) {
    Views.assign(Players.size(), FView());
    std::fill(Pixels.begin(), Pixels.end(), FColor(24, 24, 28));
    bResized = true;
  }
  bool bDrew = bResized;
  // The world is the same for every view: walked once, when the first view needs it.
  std::optional<uint64> WorldInputs;
  std::optional<std::pair<float, FPostProcessSettings>> FirstPostProcess;
  // The display transform the game viewport's colour space asks for, as a
  // still's render pass applies it; without one the screen's sRGB curve.
  const std::optional<EOutputColorSpace> Display = DisplayColorSpace(Client);
  const int32 DisplayKey = Display ? static_cast<int32>(*Display) : -1;
  for (size_t Index = 0; Index < Players.size(); ++Index) {
    FView& View = Views[Index];
    const ULocalPlayer* Player = Players[Index];
    const APlayerController* Controller = Player ? Player->GetPlayerController() : nullptr;
    FMinimalViewInfo ViewInfo;
    if (!Controller || !Controller->GetPlayerViewInfo(ViewInfo)) continue;
    // The post-process panel edits the first player's camera; the fixed views show the same effects.
    if (Index == 0) {
      FirstPostProcess = {ViewInfo.PostProcessBlendWeight, ViewInfo.PostProcessSettings};
    } else if (FirstPostProcess) {
      ViewInfo.PostProcessBlendWeight = FirstPostProcess->first;
      ViewInfo.PostProcessSettings = FirstPostProcess->second;
    }
    const int32 X = static_cast<int32>(std::lround(Player->Origin.X * Size.X));
    const int32 Y = static_cast<int32>(std::lround(Player->Origin.Y * Size.Y));
    const int32 W = std::min(Size.X - X, static_cast<int32>(std::lround(Player->Size.X * Size.X)));
    const int32 H = std::min(Size.Y - Y, static_cast<int32>(std::lround(Player->Size.Y * Size.Y)));
    if (W <= 0 || H <= 0 || X < 0 || Y < 0) continue;

    // The environment first: it is part of what the view is drawn from.
    FHdrRow Row;
    FString Error;
    kelvo::renderer::FRenderEnvironment Sky;
    const bool bRow = Hub && Hub->GetHdrRow(Hub->GetCurrentHdrRowID().ToString(), Row);
    const bool bSky = bRow && Environment.Fill(Row, Sky, Error);
    if (!bSky && !bEnvironmentWarned && Hub && !Hub->GetCurrentHdrRowID().IsNone()) {
      if (!bRow)
        Error = Hub->GetSignIn().GetUserUID().empty()
                    ? FString("no account user id is known, so no content pack gives HDR rows")
                    : "no content pack of this user has the HDR row '" + Hub->GetCurrentHdrRowID().ToString() + "'";
      KELVO_LOG(LogKelvoRender, Warning, "The viewport shows no HDR environment: %s", Error.c_str());
      bEnvironmentWarned = true;
    }
    FViewDigest InputsDigest;
    if (!WorldInputs) WorldInputs = WorldInputsDigest(*World);
    InputsDigest.Add(kelvo::renderer::MakeRenderCamera(ViewInfo)), InputsDigest.Add(*WorldInputs);
    InputsDigest.Add(Sky), InputsDigest.Add(bSky), InputsDigest.Add(DisplayKey);
    // The row shapes the backdrop too.
    if (bSky) InputsDigest.Add(Row.GeometryType), InputsDigest.Add(Row.Height);
    const uint64 Inputs = InputsDigest.Get();
    const bool bSameRect = View.X == X && View.Y == Y && View.Width == W && View.Height == H;
    // At rest with nothing moved: no snapshot of the scene is taken at all.
    if (bSameRect && Inputs == View.Inputs && View.Samples >= RestingSamples) continue;

    FRenderScene Scene;
    kelvo::renderer::FGatherOptions Options;
    // The HDR row's image is decoded once and kept, not read from the sky light every pass.
    Options.bSkyLightEnvironment = false;
    ++GatherCount;
    if (!kelvo::renderer::GatherRenderScene(*World, ViewInfo, Scene, Options)) continue;
    if (bSky) {
      Scene.Environment = Sky;
      if (Scene.Backdrop.IsValid()) ApplyHdrRow(Row, Scene.Backdrop);
    }
    const std::optional<FLinearColor> Highlight = MarkHighlightedMaterial(Scene);

    const uint64 Signature = SceneSignature(Scene);
    if (Signature != View.Signature || !bSameRect || DisplayKey != View.Display) {
      View = FView{Signature, Inputs, X, Y, W, H, 0, {}, DisplayKey};
      View.Sum.assign(static_cast<size_t>(W) * static_cast<size_t>(H), FLinearColor(0, 0, 0, 0));
    } else if (View.Samples >= RestingSamples) {
      // Something moved that the picture does not show.
      View.Inputs = Inputs;
      continue;
    }
    View.Inputs = Inputs;
    kelvo::renderer::FRenderSettings Settings;
    Settings.Width = W;
    Settings.Height = H;
    Settings.SpatialSamples = 1;
    // The sample sequence moves on with each pass; the first sits on the pixel centres.
    Settings.TemporalSampleIndex = View.Samples;
    kelvo::renderer::FRenderedImage Image;
    if (!Rasterizer.Render(Scene, Settings, Image, Error) || Image.Width != W || Image.Height != H) {
      KELVO_LOG(LogKelvoRender, Warning, "A view could not be drawn: %s", Error.c_str());
      continue;
    }
    ++View.Samples;
    const float Weight = 1.0f / static_cast<float>(View.Samples);
    std::vector<FLinearColor> Resolved(Image.Pixels.size());
    for (size_t P = 0; P < Image.Pixels.size(); ++P) {
      FLinearColor& Sum = View.Sum[P];
      Sum.R += Image.Pixels[P].R, Sum.G += Image.Pixels[P].G, Sum.B += Image.Pixels[P].B;
      // The alpha of the sum counts the samples that saw the highlighted material.
      if (P < Image.LayerCoverage.size()) Sum.A += Image.LayerCoverage[P];
      Resolved[P] = FLinearColor(Sum.R * Weight, Sum.G * Weight, Sum.B * Weight, 1.0f);
    }
    // The effects go over the resolved picture, as in the stills and movies.
    kelvo::renderer::ApplyPostProcess(Scene.Camera.PostProcess, W, H, Resolved);
    if (Highlight) {
      std::vector<float> Mask(View.Sum.size());
      for (size_t P = 0; P < Mask.size(); ++P) Mask[P] = View.Sum[P].A * Weight;
      kelvo::renderer::DrawOutline(W, H, Resolved, Mask, *Highlight, OutlineThickness(W, H));
    }
    if (Display) ApplyOutputColorSpace(*Display, Resolved);
    const std::vector<FFloat16Color> Half(Resolved.begin(), Resolved.end());
    const std::vector<FColor> Bytes = ConvertHalfFrameToBgra8(Half, !Display);
    for (int32 Line = 0; Line < H; ++Line)
      std::copy_n(Bytes.begin() + static_cast<std::ptrdiff_t>(Line) * W, W,
                  Pixels.begin() + static_cast<std::ptrdiff_t>(Y + Line) * Size.X + X);
    bDrew = true;
  }
  return bDrew;
}

}  // namespace kelvo::render
