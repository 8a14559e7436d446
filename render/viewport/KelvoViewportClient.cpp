/*
 * Divides the game window among the local players' views, draws them with the CPU rasteriser and
 * turns them into screenshots or movies. A layout pass takes the split type from the hub, writes
 * fractional rectangles into SplitscreenInfo and copies them to each player's Origin and Size,
 * which Draw and GetLabelledViews turn into pixels. The split type therefore has to be updated
 * before the rectangles, and the rectangles before drawing. Both kinds of screenshot set the menu
 * band and side column to zero for a while and then put them back. RenderAnimation runs Draw on an
 * off-screen viewport, with a fresh canvas for each frame.
 */
#include "render/viewport/KelvoViewportClient.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <span>
#include <system_error>

#include "desktop/KDesktopPlatformModule.h"
#include "engine/core/ConfigCache.h"
#include "engine/core/ConsoleManager.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/framework/Canvas.h"
#include "engine/framework/GameInstance.h"
#include "engine/framework/HighResScreenshot.h"
#include "engine/framework/LocalPlayer.h"
#include "engine/framework/PlayerController.h"
#include "engine/framework/ScreenshotRequest.h"
#include "engine/framework/UserInterfaceSettings.h"
#include "engine/framework/Viewport.h"
#include "engine/framework/World.h"
#include "engine/renderer/LensSampling.h"
#include "engine/components/SceneGather.h"
#include "engine/renderer/postprocess/PostProcess.h"
#include "engine/renderer/raster/Rasterizer.h"
#include "render/pipeline/MovieFrameConversion.h"
#include "render/video/RecorderDummyViewport.h"
#include "render/video/VideoRecorder.h"
#include "render/viewport/HighResScreenshotWriter.h"
#include "session/KelvoSubsystem.h"
#include "session/presets/KelvoAnimation.h"

KELVO_IMPLEMENT_CLASS(UKelvoViewportClient, "KelvoViewportClient", "/Script/KELVO")

namespace {

// Handed to the encoder for every movie, whatever its size or frame rate.
constexpr int32 MovieBitRateKbps = 2000;

// The default applies only when no variable of that name is registered; a registered one wins even
// when its value is 0.
int32 ConsoleInt(const char* Name, int32 Default) {
  const IConsoleVariable* Variable = IConsoleManager::Get().FindConsoleVariable(Name);
  return Variable ? Variable->GetInt() : Default;
}

// Null without a game instance or without the subsystem, so callers have to check the result.
const UKelvoSubsystem* HubOf(const UGameViewportClient& Client) {
  UGameInstance* GameInstance = Client.GetGameInstance();
  return GameInstance ? GameInstance->GetSubsystem<UKelvoSubsystem>() : nullptr;
}

}  // namespace

void UKelvoViewportClient::RegisterFunctions(UClass& Class) {
  Class.AddMemberFunction("RenderAnimation", &UKelvoViewportClient::RenderAnimation);
}

// Gives both used split types a valid table before the first layout pass. The other types stay
// empty, and a player without an entry in the active table gets a rectangle of no size.
UKelvoViewportClient::UKelvoViewportClient() {
  SplitscreenInfo[SplitTypeNone] = {{1, 1, 0, 0}};
  SplitscreenInfo[SplitTypeFourPlayerGrid] = {
      {0.5f, 0.5f, 0, 0}, {0.5f, 0.5f, 0.5f, 0}, {0.5f, 0.5f, 0, 0.5f}, {0.5f, 0.5f, 0.5f, 0.5f}};
}

std::optional<FMinimalViewInfo> UKelvoViewportClient::GetFixedView(int32 PlayerIndex, const FBox& Framed,
                                                                   double AspectRatio) {
  // Pitch and yaw of the front, side and top views.
  constexpr double Turns[][2] = {{0.0, 0.0}, {0.0, -90.0}, {-90.0, 0.0}};
  if (PlayerIndex < 1 || PlayerIndex > 3) return std::nullopt;
  // A little room around the framed box.
  constexpr double Margin = 1.15;
  // An invalid box is replaced by a 100-unit cube standing on the ground at the origin, so the
  // view always has something to frame.
  const FBox Box = Framed.IsValid ? Framed : FBox(FVector(-50, -50, 0), FVector(50, 50, 100));
  const double Aspect = AspectRatio > 0.0 && std::isfinite(AspectRatio) ? AspectRatio : 1.0;
  FMinimalViewInfo View;
  View.Rotation = FRotator(Turns[PlayerIndex - 1][0], Turns[PlayerIndex - 1][1], 0.0);
  FVector Forward, Right, Up;
  View.Rotation.GetAxes(Forward, Right, Up);
  const FVector Extent = Box.GetExtent();
  // Half the box's size measured along a view axis: the absolute axis components weight the
  // half-extents, which gives the reach of the farthest corner for any axis direction.
  auto Across = [&](const FVector& Axis) {
    const FVector A = Axis.GetAbs();
    return A.X * Extent.X + A.Y * Extent.Y + A.Z * Extent.Z;
  };
  View.ProjectionMode = ECameraProjectionMode::Orthographic;
  // Height is width divided by the aspect ratio, so the vertical reach is multiplied by the ratio
  // before the larger one is taken. The 100-unit cube at ratio 2 gives 2 * max(50, 100) * 1.15 =
  // 230 wide and 115 high. The minimum of 1 keeps a flat or empty box from giving a zero width.
  View.OrthoWidth = static_cast<float>(std::max(2.0 * std::max(Across(Right), Across(Up) * Aspect) * Margin, 1.0));
  View.AspectRatio = static_cast<float>(Aspect);
  // In front of everything it frames, whatever its depth.
  View.Location = Box.GetCenter() - Forward * (Across(Forward) + static_cast<double>(View.OrthoWidth));
  return View;
}

const std::vector<UKelvoViewportClient::FPerPlayerSplitscreenData>& UKelvoViewportClient::GetSplitscreenInfo(
    int32 Type) const {
  // Static, so that the reference returned for a type out of range stays valid after the call.
  static const std::vector<FPerPlayerSplitscreenData> None;
  return Type >= 0 && Type < NumSplitTypes ? SplitscreenInfo[static_cast<std::size_t>(Type)] : None;
}

FString UKelvoViewportClient::GetViewLabel(int32 PlayerIndex, bool bFourViews) {
  constexpr const char* FourViews[] = {"Perspective", "Front", "Right", "Top"};
  // The first player keeps the free camera in either layout, so this is decided before the layout
  // is looked at.
  if (PlayerIndex == 0) return FourViews[0];
  if (!bFourViews || PlayerIndex < 0 || PlayerIndex > 3) return {};
  return FourViews[PlayerIndex];
}

std::vector<UKelvoViewportClient::FLabelledView> UKelvoViewportClient::GetLabelledViews(FIntPoint Size) const {
  std::vector<FLabelledView> Labelled;
  const std::vector<ULocalPlayer*> Players = GetLocalPlayers();
  const bool bFourViews = ActiveSplitscreenType == SplitTypeFourPlayerGrid;
  for (std::size_t Index = 0; Index < Players.size(); ++Index) {
    const ULocalPlayer* Player = Players[Index];
    FString Label = GetViewLabel(static_cast<int32>(Index), bFourViews);
    // Outside the four-view layout only the first player has a label, so the others drop out here.
    if (!Player || Label.empty()) continue;
    FLabelledView View;
    View.Label = std::move(Label);
    View.X = static_cast<int32>(std::lround(Player->Origin.X * Size.X));
    View.Y = static_cast<int32>(std::lround(Player->Origin.Y * Size.Y));
    View.Width = static_cast<int32>(std::lround(Player->Size.X * Size.X));
    View.Height = static_cast<int32>(std::lround(Player->Size.Y * Size.Y));
    if (View.Width > 0 && View.Height > 0) Labelled.push_back(std::move(View));
  }
  return Labelled;
}

float UKelvoViewportClient::GetBandScale() const {
  const UUserInterfaceSettings* Settings = UUserInterfaceSettings::GetMutable();
  const float Scale = Settings ? Settings->ApplicationScale : 1.0f;
  // The first test rejects zero, negative and NaN scales and the second infinity; all of them fall
  // back to 1.
  return Scale > 0.0f && std::isfinite(Scale) ? Scale : 1.0f;
}

void UKelvoViewportClient::UpdateActiveSplitscreenType() {
  const UKelvoSubsystem* Hub = HubOf(*this);
  // Without a hub the type chosen last stays in force.
  if (!Hub) return;
  switch (Hub->GetViewportLayout()) {
    case EViewportLayoutEnum::VL_Quad:
      ActiveSplitscreenType = SplitTypeFourPlayerGrid;
      break;
    case EViewportLayoutEnum::VL_Ortho:
    case EViewportLayoutEnum::VL_Perspective:
      ActiveSplitscreenType = SplitTypeNone;
      break;
  }
}

// Runs one layout pass in a fixed order: restore bands that are due, set the rectangles, then
// count down to a delayed screenshot. A countdown of 3 asks for the shot in the third pass.
void UKelvoViewportClient::LayoutPlayers() {
  UpdateActiveSplitscreenType();
  // The band left for a screenshot comes back once the shot's frame is drawn.
  if (MenuBarRestorePasses > 0 && --MenuBarRestorePasses == 0) {
    MenuBarHeightInPixels = SavedMenuBarHeight;
    SidePanelWidthInPixels = SavedSidePanelWidth;
  }
  LayoutViews();

  if (ScreenShotCountdown > 0 && --ScreenShotCountdown == 0) {
    FScreenshotRequest::RequestScreenshot(ScreenShotFileName, false, false);
    // The shot and the frame before it use the whole window.
    SavedMenuBarHeight = MenuBarHeightInPixels;
    SavedSidePanelWidth = SidePanelWidthInPixels;
    MenuBarHeightInPixels = 0;
    SidePanelWidthInPixels = 0;
    // The rectangles of this pass are already set. The next pass counts 2 down to 1 and lays the
    // views out without bands; the one after reaches 0 and restores both sizes before its layout.
    MenuBarRestorePasses = 2;
  }
}

// Expects ActiveSplitscreenType to be up to date, since the table filled here follows the hub's
// layout while the table read follows the active type.
void UKelvoViewportClient::LayoutViews() {
  const double WindowHeight = GetViewportSize().Y;
  const double WindowWidth = GetViewportSize().X;
  // A window without height (minimised) has nothing to lay out.
  if (WindowHeight > 0) {
    const double Scale = GetBandScale();
    // A band taller than the window is cut to the whole height, so the views shrink to nothing
    // instead of getting a negative height.
    const float Band = static_cast<float>(std::min(1.0, MenuBarHeightInPixels * Scale / WindowHeight));
    // The column goes only while the views keep at least half the width.
    const float Column =
        WindowWidth > 0 ? static_cast<float>(std::min(0.5, SidePanelWidthInPixels * Scale / WindowWidth)) : 0.0f;
    const float Across = 1.0f - Column;
    const UKelvoSubsystem* Hub = HubOf(*this);
    const EViewportLayoutEnum Layout = Hub ? Hub->GetViewportLayout() : EViewportLayoutEnum::VL_Perspective;
    if (Layout == EViewportLayoutEnum::VL_Quad) {
      // The band is taken equally from both rows. A 30-pixel band in a 600-pixel window is 0.05,
      // so each row is 0.475 high, the lower one starts at 0.525 and ends exactly at 1.
      const float H = 0.5f - Band * 0.5f;
      const float W = Across * 0.5f;
      SplitscreenInfo[SplitTypeFourPlayerGrid] = {
          {W, H, 0, Band}, {W, H, W, Band}, {W, H, 0, Band + H}, {W, H, W, Band + H}};
    } else {
      SplitscreenInfo[SplitTypeNone] = {{Across, 1 - Band, 0, Band}};
    }
    const std::vector<FPerPlayerSplitscreenData>& Views = GetSplitscreenInfo(ActiveSplitscreenType);
    const std::vector<ULocalPlayer*> Players = GetLocalPlayers();
    for (std::size_t Index = 0; Index < Players.size(); ++Index) {
      ULocalPlayer* Player = Players[Index];
      if (!Player) continue;
      if (Index < Views.size()) {
        Player->Size = FVector2D(Views[Index].SizeX, Views[Index].SizeY);
        Player->Origin = FVector2D(Views[Index].OriginX, Views[Index].OriginY);
      } else {
        // Players beyond the table get an empty rectangle, which Draw and GetLabelledViews skip.
        Player->Size = FVector2D(0, 0);
        Player->Origin = FVector2D(0, 0);
      }
    }
  }
}

void UKelvoViewportClient::Tick(float DeltaSeconds) {
  UGameViewportClient::Tick(DeltaSeconds);
  TakeHighResScreenshotIfRequested();
}

// Works within one call, unlike the delayed screenshot that spans several layout passes: the bands
// are zeroed, the views laid out and drawn, and the bands put back.
bool UKelvoViewportClient::TakeHighResScreenshotIfRequested() {
  FViewport* Viewport = GetGameViewport();
  if (!Viewport || !Viewport->IsHighResScreenshotRequested()) return false;
  // Cleared first: a shot that fails is reported once, not retried every frame.
  Viewport->ClearHighResScreenshotRequest();
  UpdateActiveSplitscreenType();
  const uint32 Band = MenuBarHeightInPixels;
  const uint32 Column = SidePanelWidthInPixels;
  MenuBarHeightInPixels = 0;
  SidePanelWidthInPixels = 0;
  LayoutViews();
  FString File;
  FString Error;
  const bool bWritten = kelvo::render::WriteHighResScreenshot(*this, GetHighResScreenshotConfig(), File, Error);
  // Restored whether or not the file was written, and followed by a second layout so that the
  // window's next frame has its bands again.
  MenuBarHeightInPixels = Band;
  SidePanelWidthInPixels = Column;
  LayoutViews();
  if (bWritten)
    KELVO_LOG(LogKelvoRender, Display, "High-resolution screenshot written to %s", File.c_str());
  else
    KELVO_LOG(LogKelvoRender, Error, "High-resolution screenshot not taken: %s", Error.c_str());
  return bWritten;
}

bool UKelvoViewportClient::AskForMovieFileName(FString& OutFileName) const {
  DesktopServices* Desktop = KDesktopPlatformModule::GetDesktopServices();
  if (!Desktop) return false;
  FString Folder;
  const FString UserIni = GEditorPerProjectIni();
  // With no folder remembered from an earlier movie the dialog opens at the root.
  if (!GConfig()->GetString("Directories2", "Movie", Folder, UserIni) || Folder.empty()) Folder.assign(1, '/');
  std::vector<FString> Chosen;
  if (!Desktop->ShowSaveFileDialog(nullptr, "Save Rendering As", Folder, "", "H.264|*.mp4|MPEG|*.mpg||", 0, Chosen) ||
      Chosen.empty() || Chosen.front().empty())
    return false;
  OutFileName = Chosen.front();
  // Reached only after a file was chosen, so a cancelled dialog leaves the remembered folder as it
  // was.
  GConfig()->SetString("Directories2", "Movie", FPaths::GetPath(OutFileName), UserIni);
  return true;
}

// Draws each player's view separately and copies it into its rectangle. A view that has no camera,
// gathers no scene or fails to render is skipped, leaving its canvas pixels untouched while the
// others are still drawn.
void UKelvoViewportClient::Draw(FViewport* InViewport, FCanvas* SceneCanvas) {
  (void)InViewport;
  if (!SceneCanvas) return;
  const UWorld* World = GetWorld();
  if (!World) return;
  const FIntPoint Size = SceneCanvas->GetSize();
  const std::span<FColor> Target = SceneCanvas->GetPixels();
  const kelvo::renderer::FRasterizer Rasterizer;
  for (ULocalPlayer* Player : GetLocalPlayers()) {
    const APlayerController* Controller = Player ? Player->GetPlayerController() : nullptr;
    FMinimalViewInfo View;
    if (!Controller || !Controller->GetPlayerViewInfo(View)) continue;
    const int32 X0 = static_cast<int32>(std::lround(Player->Origin.X * Size.X));
    const int32 Y0 = static_cast<int32>(std::lround(Player->Origin.Y * Size.Y));
    // Origin and size are rounded separately and can overshoot together. In a canvas 101 wide, a
    // right half starts at 51 and is also 51 wide, so it is cut to 50 to keep the row copy inside
    // the canvas.
    const int32 W = std::min(Size.X - X0, static_cast<int32>(std::lround(Player->Size.X * Size.X)));
    const int32 H = std::min(Size.Y - Y0, static_cast<int32>(std::lround(Player->Size.Y * Size.Y)));
    if (W <= 0 || H <= 0 || X0 < 0 || Y0 < 0) continue;

    kelvo::renderer::FRenderScene Scene;
    if (!kelvo::renderer::GatherRenderScene(*World, View, Scene)) continue;
    kelvo::renderer::FRenderSettings Settings;
    Settings.Width = W;
    Settings.Height = H;
    kelvo::renderer::FRenderedImage Image;
    FString Error;
    // Shots and recordings show the lens's blur as the resting views do.
    const int32 LensCalls =
        kelvo::renderer::FRasterizer::HasDepthOfField(Scene.Camera) ? kelvo::renderer::kLensPositionsPerPicture : 1;
    if (!kelvo::renderer::RenderLensPositions(Rasterizer, Scene, Settings, 0, LensCalls, Image, Error)) {
      KELVO_LOG(LogKelvoRender, Warning, "A view could not be drawn: %s", Error.c_str());
      continue;
    }
    // Effects work on the linear colours, so they have to come before the conversion to 8 bits.
    kelvo::renderer::ApplyPostProcess(Scene.Camera.PostProcess, Image.Width, Image.Height, Image.Pixels);
    std::vector<FFloat16Color> Half;
    Half.reserve(Image.Pixels.size());
    for (const FLinearColor& Pixel : Image.Pixels) Half.emplace_back(FLinearColor(Pixel.R, Pixel.G, Pixel.B, 1.0f));
    std::vector<FColor> Bytes = kelvo::render::ConvertHalfFrameToBgra8(Half, true);
    // Coverage replaces the opaque alpha only when there is one value per pixel. A half-covered
    // pixel becomes 127.5, rounded to 128.
    if (bDrawMaskAsAlpha && Image.LayerCoverage.size() == Bytes.size())
      for (size_t P = 0; P < Bytes.size(); ++P)
        Bytes[P].A = static_cast<uint8>(std::lround(std::clamp(Image.LayerCoverage[P], 0.0f, 1.0f) * 255.0f));
    for (int32 Row = 0; Row < H && Row < Image.Height; ++Row)
      std::copy_n(Bytes.begin() + static_cast<std::ptrdiff_t>(Row) * Image.Width, std::min(W, Image.Width),
                  Target.begin() + static_cast<std::ptrdiff_t>(Y0 + Row) * Size.X + X0);
  }
}

bool UKelvoViewportClient::RenderAnimation(UKelvoAnimation* Animation, FString FileName, int32 MovieWidth,
                                           int32 MovieHeight) {
  if (!Animation) return false;
  if (FileName.empty() && !AskForMovieFileName(FileName)) return false;
  const int32 Width = MovieWidth != 0 ? MovieWidth : ConsoleInt("KELVO.Movie.HRes", 1920);
  const int32 Height = MovieHeight != 0 ? MovieHeight : ConsoleInt("KELVO.Movie.VRes", 1080);
  // At least 1, because the frame step below divides by it.
  const int32 Fps = std::clamp(ConsoleInt("KELVO.Movie.FPS", 60), 1, 120);

  FVideoRecorder Encoder;
  // Opened before the viewport is created, so a failure here leaves nothing to release.
  if (!Encoder.Open(FileName, Width, Height, Fps, MovieBitRateKbps)) {
    KELVO_LOG(LogKelvoRender, Error, "Animation not recorded: %s", Encoder.GetLastError().c_str());
    return false;
  }
  FRecorderDummyViewport Viewport(this, Width, Height);
  Viewport.InitResource();
  UWorld* World = GetWorld();
  const float Step = 1.0f / static_cast<float>(Fps);
  // A fraction of a frame is dropped: 2.51 seconds at 60 frames a second is 150.6, so 150 frames
  // are drawn, the last at 149/60 seconds.
  const int32 FrameCount = static_cast<int32>(Animation->GetLength() * static_cast<float>(Fps));
  // Set before the first world tick, so the camera can follow the animation from frame 0, and
  // cleared after the loop.
  RecordingAnimation = Animation;
  std::vector<FColor> Pixels;
  for (int32 Frame = 0; Frame < FrameCount; ++Frame) {
    // The time is computed from the frame number rather than summed up, so rounding errors do not
    // build up. It is set before the world ticks and the view is drawn, so both see this frame's
    // time.
    Animation->SetCurrentTime(static_cast<float>(Frame) * Step);
    FCanvas Canvas(&Viewport, World, ERHIFeatureLevel::SM5, FCanvas::CDM_DeferDrawing, 1.0f);
    if (World) World->Tick(Step);
    Draw(&Viewport, &Canvas);
    // Drawing is deferred on this canvas, so it is flushed before the pixels are read back.
    Canvas.Flush_GameThread();
    if (Viewport.ReadPixels(Pixels)) Encoder.EncodeFrame(Pixels);
  }
  RecordingAnimation = nullptr;
  Viewport.ReleaseResource();
  const int64 Written = Encoder.GetFrameCount();
  Encoder.Close();
  // A movie without frames is no recording.
  if (Written == 0) {
    std::error_code Ignored;
    // The error code overload does not throw, so a file that cannot be removed does not change the
    // result.
    std::filesystem::remove(FileName, Ignored);
  }
  return Written > 0;
}
