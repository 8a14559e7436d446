#pragma once
// The engine loop in a window: each turn takes the window's events (widgets
// first, the views get the rest), ticks the engine, draws a pass of the views
// and the widgets, and takes a requested screenshot. With nothing to do (no
// input, the resting picture's samples all in, no render job running) it
// sleeps until an event arrives, ticking a few times a second for replies
// and timers. Inside a long tick (a render's frame of many samples) the
// window still shows itself a few times a second.

#include <memory>
#include <vector>

#include "engine/core/IntPoint.h"
#include "engine/core/String.h"
#include "engine/core/Types.h"

class FEngineLoop;
class UObject;

namespace kelvo::window {

class IWindowViewport;

struct FWindowRunnerConfig {
  FString Title = "KELVO";
  int32 Width = 1280;
  int32 Height = 720;
  // Longest sleep while idle, and the frame time while busy.
  int32 IdleWaitMilliseconds = 100;
  int32 FrameMilliseconds = 16;
};

class FWindowRunner {
 public:
  // Null, with Error, when no window can be opened on this display.
  static std::unique_ptr<FWindowRunner> Open(const FWindowRunnerConfig& Config, FString& Error);
  FWindowRunner(const FWindowRunner&) = delete;
  FWindowRunner& operator=(const FWindowRunner&) = delete;
  ~FWindowRunner();

  // Runs until the engine is asked to exit (or the window is closed, which
  // asks it); returns the exit code.
  int32 Run(FEngineLoop& Loop, IWindowViewport& Viewport);

  // Where an unnamed screenshot goes: Saved/Screenshots/ScreenShot00000.png
  // and on, the first free name.
  static FString NextScreenshotName();

 private:
  struct FState;
  explicit FWindowRunner(std::unique_ptr<FState> InState);
  // One frame of the widgets over the last picture of the views, presented;
  // a pending screenshot is taken from it.
  void DrawFrame(const std::vector<UObject*>& Widgets, FIntPoint Size, IWindowViewport& Viewport, bool bShot);
  // Inside a long tick (a render's frame): the window shows itself at the
  // busy rate, its events kept for the loop.
  void RedrawDuringLongTick(IWindowViewport& Viewport);
  std::unique_ptr<FState> State;
};

}  // namespace kelvo::window
