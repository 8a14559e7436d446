/*
 * Links the window to the running game: frames and captions go out to it, mouse events come in.
 * Nothing of the engine is kept between calls; each one starts again from GEngine, and a missing
 * engine, client or world gives false, no labels or a dropped event instead of a crash.
 */
#include "app/WindowViewport.h"

#include "engine/framework/Engine.h"
#include "engine/framework/GameViewportClient.h"
#include "engine/framework/World.h"
#include "render/viewport/KelvoViewportClient.h"
#include "session/player/KelvoPC.h"

namespace kelvo::app {

bool FKelvoWindowViewport::DrawPass(FIntPoint Size, kelvo::window::FWindowPixels& Picture) {
  UGameEngine* Engine = GEngine();
  UGameViewportClient* Client = Engine ? Engine->GameViewport : nullptr;
  if (!IsValid(Client)) return false;
  if (!Renderer.DrawPass(*Client, Size, Picture.Pixels)) return false;
  // Set only after a successful pass, so on a false return the width and height keep their earlier
  // values.
  Picture.Width = Size.X;
  Picture.Height = Size.Y;
  return true;
}

void FKelvoWindowViewport::HandleMouse(const kelvo::window::FViewportMouseEvent& Event) {
  UGameEngine* Engine = GEngine();
  if (UWorld* World = Engine ? Engine->GetWorld() : nullptr) Mouse.Handle(*World, Event);
}

std::vector<kelvo::window::FViewLabel> FKelvoWindowViewport::GetViewLabels(FIntPoint Size) const {
  std::vector<kelvo::window::FViewLabel> Labels;
  const UGameEngine* Engine = GEngine();
  // The cast gives null for a viewport client of another class, which then simply has no captions.
  const auto* Client = Engine ? Cast<UKelvoViewportClient>(Engine->GameViewport) : nullptr;
  if (!IsValid(Client)) return Labels;
  // The views are captioned once they show the studio, under the main screen; not behind the log-in.
  const UWorld* World = Client->GetWorld();
  const auto* Controller = World ? Cast<AKelvoPC>(World->GetFirstPlayerController()) : nullptr;
  if (!Controller || !Controller->GetHudWidget()) return Labels;
  for (const UKelvoViewportClient::FLabelledView& View : Client->GetLabelledViews(Size))
    Labels.push_back({View.Label, FIntPoint(View.X, View.Y)});
  return Labels;
}

}  // namespace kelvo::app
