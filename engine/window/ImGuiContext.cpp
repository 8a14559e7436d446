#include "engine/window/ImGuiContext.h"

#include <imgui.h>

#include <cmath>

namespace kelvo::window {

FImGuiContext::FImGuiContext() : Context(ImGui::CreateContext()) {
  ImGui::SetCurrentContext(Context);
  ImGuiIO& IO = ImGui::GetIO();
  IO.IniFilename = nullptr;
  IO.LogFilename = nullptr;
  // Held keys repeat as the system's key repeat sends them (KeyEventQueue.h), not by ImGui's clock.
  IO.KeyRepeatDelay = 1.0e6f;
  ImGui::StyleColorsDark();
  BaseStyle = std::make_unique<ImGuiStyle>(ImGui::GetStyle());
}

void FImGuiContext::SetScale(float Scale) {
  if (!(Scale > 0.0f) || !std::isfinite(Scale) || Scale == AppliedScale) return;
  ImGuiStyle& Style = ImGui::GetStyle();
  Style = *BaseStyle;
  Style.ScaleAllSizes(Scale);
  ImGui::GetIO().FontGlobalScale = Scale;
  AppliedScale = Scale;
}

FImGuiContext::~FImGuiContext() { ImGui::DestroyContext(Context); }

}  // namespace kelvo::window
