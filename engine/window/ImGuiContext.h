#pragma once
// A Dear ImGui context for as long as it lives, current while it lives. It
// keeps no settings file: the layout comes from the widget tree every frame.

#include <memory>

struct ImGuiContext;
struct ImGuiStyle;

namespace kelvo::window {

class FImGuiContext {
 public:
  FImGuiContext();
  FImGuiContext(const FImGuiContext&) = delete;
  FImGuiContext& operator=(const FImGuiContext&) = delete;
  ~FImGuiContext();

  // Text and ImGui's sizes (padding, spacing, rounding) at Scale times their
  // size at 1; a scale of 0 or less, or not finite, is ignored. Call between
  // frames.
  void SetScale(float Scale);
  float GetScale() const noexcept { return AppliedScale; }

 private:
  ImGuiContext* Context = nullptr;
  // The style at scale 1: scaling twice would compound.
  std::unique_ptr<ImGuiStyle> BaseStyle;
  float AppliedScale = 1.0f;
};

}  // namespace kelvo::window
