#pragma once
// An ImGui context for frames without a window: a display of the given size,
// 60 frames a second and the font atlas built, as the SDL backend would.

#include <imgui.h>

#include "engine/window/ImGuiContext.h"

namespace kelvo::window {

class FImGuiTestContext : public FImGuiContext {
 public:
  FImGuiTestContext(float Width, float Height) {
    ImGuiIO& IO = ImGui::GetIO();
    IO.DisplaySize = ImVec2(Width, Height);
    IO.DeltaTime = 1.0f / 60.0f;
    unsigned char* Pixels = nullptr;
    int W = 0, H = 0;
    IO.Fonts->GetTexDataAsRGBA32(&Pixels, &W, &H);
  }
};

}  // namespace kelvo::window
