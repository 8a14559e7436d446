#pragma once
// The engine's colour-picker window drawn with Dear ImGui: a picker with OK
// and Cancel. What the user does goes to FColorPickerWindow as a user would
// do it: changes, a drag's begin and end, OK, cancel (closing the window
// cancels too).

namespace kelvo::window {

class FColorPickerDrawer {
 public:
  // Between ImGui::NewFrame and ImGui::Render; nothing while no picker is open.
  void Draw();
  bool ChangedColor() const noexcept { return bChanged; }

 private:
  bool bDragging = false;
  bool bChanged = false;
};

}  // namespace kelvo::window
