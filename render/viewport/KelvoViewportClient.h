#pragma once
// UKelvoViewportClient: the game window's viewport client. The views leave a
// band at the top of the window free for the menu bar and a column at the
// right for the settings panels, each view is labelled with what it shows,
// the hub's viewport layout chooses one view or four in a 2 x 2 grid, a
// screenshot can be put off by a number of layout passes, the game
// viewport's high-resolution screenshot is taken on the frame after it is
// asked for, and RenderAnimation records a camera animation into a movie
// file off-screen at a fixed frame rate.

#include <array>
#include <optional>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/IntPoint.h"
#include "engine/core/String.h"
#include "engine/framework/CameraComponent.h"
#include "engine/framework/GameViewportClient.h"
#include "session/presets/KelvoAnimation.h"

class UKelvoViewportClient : public UGameViewportClient {
  KELVO_CLASS(UKelvoViewportClient, UGameViewportClient)

 public:
  static void RegisterFunctions(UClass& Class);

  // One view's rectangle as fractions of the window.
  struct FPerPlayerSplitscreenData {
    float SizeX = 0, SizeY = 0, OriginX = 0, OriginY = 0;
  };
  static constexpr int32 SplitTypeNone = 0;
  static constexpr int32 SplitTypeFourPlayerGrid = 7;
  static constexpr int32 NumSplitTypes = 8;

  UKelvoViewportClient();

  // Layout passes left before a screenshot is asked for; 0 = none pending.
  int32 ScreenShotCountdown = 0;
  FString ScreenShotFileName;
  uint32 MenuBarHeightInPixels = 0;
  // Width of the column at the right of the window that the views leave
  // free for the settings panels; 0 = none.
  uint32 SidePanelWidthInPixels = 0;
  // The band and the column are given at a user-interface scale of 1: they
  // grow with the widgets that fill them (the engine's application scale).
  float GetBandScale() const;

  // From the hub's layout: four views for the quad layout, else one.
  virtual void UpdateActiveSplitscreenType();
  void LayoutPlayers() override;
  // The engine loop ticks the client every frame, with a window or without:
  // a pending high-resolution screenshot is taken here.
  void Tick(float DeltaSeconds) override;

  // When the game viewport has a high-resolution screenshot pending, draws
  // the views at the size of the engine's screenshot configuration, without
  // the menu band, writes them as a PNG to its file and clears the request,
  // also when the file could not be written (the log says why). True when a
  // file was written.
  bool TakeHighResScreenshotIfRequested();

  // Records the animation from start to end into FileName (asked for with a
  // save dialog when empty). Width and height 0 take the movie console
  // variables. False when nothing was recorded.
  bool RenderAnimation(UKelvoAnimation* Animation, FString FileName, int32 MovieWidth, int32 MovieHeight);
  // The animation RenderAnimation is recording, null between recordings: what
  // the viewer's camera follows while its frames are drawn.
  UKelvoAnimation* GetRecordingAnimation() const { return RecordingAnimation.Get(); }

  // Renders the local players' views into the canvas, each in its rectangle.
  // With bDrawMaskAsAlpha each pixel's alpha is the share of it covered by
  // custom-depth meshes (the high-resolution screenshot's mask); otherwise opaque.
  void Draw(FViewport* InViewport, FCanvas* SceneCanvas) override;
  bool bDrawMaskAsAlpha = false;

  // The four-view layout's other views, of players 1, 2 and 3: the front
  // (looking along +X), the right side (along -Y) and the top (down -Z),
  // orthographic, each framing Framed in a view AspectRatio wide over high.
  // None for the first player, who keeps a free camera, and for any other.
  static std::optional<FMinimalViewInfo> GetFixedView(int32 PlayerIndex, const FBox& Framed, double AspectRatio);

  // What view PlayerIndex shows in the hub's layout, for its label:
  // "Perspective" for the free view, "Front", "Right" and "Top" for the fixed
  // views of the four-view layout; empty for any other player.
  static FString GetViewLabel(int32 PlayerIndex, bool bFourViews);
  // The label of each local player's view with its rectangle in pixels of a
  // window Size big (views of no size left out), in player order.
  struct FLabelledView {
    FString Label;
    int32 X = 0, Y = 0, Width = 0, Height = 0;
  };
  std::vector<FLabelledView> GetLabelledViews(FIntPoint Size) const;

  int32 GetActiveSplitscreenType() const noexcept { return ActiveSplitscreenType; }
  const std::vector<FPerPlayerSplitscreenData>& GetSplitscreenInfo(int32 Type) const;

 private:
  bool AskForMovieFileName(FString& OutFileName) const;
  // Sets the local players' rectangles for the active type and the band.
  void LayoutViews();

  std::array<std::vector<FPerPlayerSplitscreenData>, NumSplitTypes> SplitscreenInfo;
  int32 ActiveSplitscreenType = SplitTypeNone;
  // Layout passes until the menu band returns after a screenshot.
  int32 MenuBarRestorePasses = 0;
  uint32 SavedMenuBarHeight = 0;
  uint32 SavedSidePanelWidth = 0;
  TWeakObjectPtr<UKelvoAnimation> RecordingAnimation;
};
