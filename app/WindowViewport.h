#pragma once
// The game's views in the window: drawn by the rasteriser a sample a pass,
// and the mouse over them handed to the content's camera and picking.

#include "content/ui/ContentScreens.h"
#include "engine/window/WindowViewport.h"
#include "render/viewport/InteractiveViewRenderer.h"

namespace kelvo::app {

class FKelvoWindowViewport final : public kelvo::window::IWindowViewport {
 public:
  bool DrawPass(FIntPoint Size, kelvo::window::FWindowPixels& Picture) override;
  void HandleMouse(const kelvo::window::FViewportMouseEvent& Event) override;
  std::vector<kelvo::window::FViewLabel> GetViewLabels(FIntPoint Size) const override;

 private:
  kelvo::render::FInteractiveViewRenderer Renderer;
  kelvo::content::FViewportMouseInput Mouse;
};

}  // namespace kelvo::app
