/*
 * Draws the engine's game viewport client into the window's picture and hands mouse events to the
 * engine's world, looking both up afresh on every call.
 */
#include "app/WindowViewport.h"

#include "engine/framework/Engine.h"
#include "engine/framework/GameViewportClient.h"
#include "engine/framework/World.h"

namespace kelvo::app {

bool FKelvoWindowViewport::DrawPass(FIntPoint Size, kelvo::window::FWindowPixels& Picture) {
  UGameEngine* Engine = GEngine();
  UGameViewportClient* Client = Engine ? Engine->GameViewport : nullptr;
  if (!IsValid(Client)) return false;
  if (!Renderer.DrawPass(*Client, Size, Picture.Pixels)) return false;
  // Set only after a pass succeeds, so a failed one leaves the picture's width and height as they
  // were.
  Picture.Width = Size.X;
  Picture.Height = Size.Y;
  return true;
}

void FKelvoWindowViewport::HandleMouse(const kelvo::window::FViewportMouseEvent& Event) {
  UGameEngine* Engine = GEngine();
  if (UWorld* World = Engine ? Engine->GetWorld() : nullptr) Mouse.Handle(*World, Event);
}

}  // namespace kelvo::app
