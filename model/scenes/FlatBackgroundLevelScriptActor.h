#pragma once
// AFlatBackgroundLevelScriptActor: the native base of the flat-background
// scene's level script. It passes every resize of the game's viewport on to
// the content as the event "ViewportResized" (no parameters), so the scene can
// fit its background to the new frame.

#include "engine/framework/LevelScriptActor.h"

class FViewport;

class AFlatBackgroundLevelScriptActor : public ALevelScriptActor {
  KELVO_CLASS(AFlatBackgroundLevelScriptActor, ALevelScriptActor)

 public:
  // The content's event, looked up by this name.
  static constexpr const char* ViewportResizedEvent = "ViewportResized";

  // Listens to viewport resizes when the engine has a game viewport.
  void BeginPlay() override;
  // A script whose level has gone hears no more resizes.
  void EndPlay(EEndPlayReason EndPlayReason) override;

 protected:
  void OnViewportResized(FViewport* Viewport, uint32 SizeCode);
};
