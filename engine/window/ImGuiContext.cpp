/*
 * Creates the context, gives it the dark style and turns off ImGui's settings and log files.
 */
#include "engine/window/ImGuiContext.h"

#include <imgui.h>

namespace kelvo::window {

FImGuiContext::FImGuiContext() : Context(ImGui::CreateContext()) {
  // CreateContext makes the new context current only if there was none, so it is selected
  // explicitly before GetIO.
  ImGui::SetCurrentContext(Context);
  ImGuiIO& IO = ImGui::GetIO();
  IO.IniFilename = nullptr;
  IO.LogFilename = nullptr;
  ImGui::StyleColorsDark();
}

FImGuiContext::~FImGuiContext() { ImGui::DestroyContext(Context); }

}  // namespace kelvo::window
