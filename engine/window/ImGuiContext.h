#pragma once
// A Dear ImGui context for as long as it lives, current while it lives. It
// keeps no settings file: the layout comes from the widget tree every frame.

struct ImGuiContext;

namespace kelvo::window {

class FImGuiContext {
 public:
  FImGuiContext();
  FImGuiContext(const FImGuiContext&) = delete;
  FImGuiContext& operator=(const FImGuiContext&) = delete;
  ~FImGuiContext();

 private:
  ImGuiContext* Context = nullptr;
};

}  // namespace kelvo::window
