/*
 * Subscribes to the viewport's shared resize event for the time the actor is in play and answers
 * each broadcast by calling a content function by name.
 */
#include "model/scenes/FlatBackgroundLevelScriptActor.h"

#include "engine/framework/Engine.h"
#include "engine/framework/GameViewportClient.h"
#include "engine/framework/Viewport.h"

KELVO_IMPLEMENT_CLASS(AFlatBackgroundLevelScriptActor, "FlatBackgroundLevelScriptActor", "/Script/Scene_FlatBackground")

void AFlatBackgroundLevelScriptActor::BeginPlay() {
  const UGameEngine* Engine = GEngine();
  const UGameViewportClient* Client = Engine ? Engine->GameViewport : nullptr;
  // The binding holds the actor weakly: a script that is gone is not called.
  if (IsValid(Client) && Client->GetGameViewport())
    FViewport::ViewportResizedEvent.AddUObject(this, &AFlatBackgroundLevelScriptActor::OnViewportResized);
  // Subscribing comes first, so a resize raised during the base class's BeginPlay is already
  // heard.
  Super::BeginPlay();
}

void AFlatBackgroundLevelScriptActor::EndPlay(EEndPlayReason EndPlayReason) {
  // Runs even if BeginPlay found no viewport and added nothing.
  FViewport::ViewportResizedEvent.RemoveAll(this);
  Super::EndPlay(EndPlayReason);
}

void AFlatBackgroundLevelScriptActor::OnViewportResized(FViewport* Viewport, uint32 SizeCode) {
  (void)Viewport;
  (void)SizeCode;
  CallFunctionByName<void()>(ViewportResizedEvent);
}
