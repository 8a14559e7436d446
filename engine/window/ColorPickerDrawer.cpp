/*
 * Draws the open colour picker once per frame and passes each user action to FColorPickerWindow,
 * which owns the colour and the open state. The current colour is converted from linear to display
 * values for ImGui, and an edited one is converted back. bDragging carries over between frames so
 * that a drag gets one begin and one end, while bChanged describes the latest Draw alone.
 */
#include "engine/window/ColorPickerDrawer.h"

#include <imgui.h>

#include "engine/widgets/ColorPicker.h"
#include "engine/window/WidgetDrawer.h"

namespace kelvo::window {

void FColorPickerDrawer::Draw() {
  bChanged = false;
  FColorPickerWindow& Picker = FColorPickerWindow::Get();
  if (!Picker.IsOpen()) {
    // The picker may have been closed elsewhere during a drag. Dropping the flag keeps the next
    // opening from starting with a drag that never began.
    bDragging = false;
    return;
  }
  const FColorPickerArgs* Args = Picker.GetArgs();
  const bool bAlpha = Args && Args->bUseAlpha;
  ImGui::SetNextWindowSize(ImVec2(300, 0), ImGuiCond_Appearing);
  const ImVec2 Centre = ImGui::GetMainViewport()->GetCenter();
  ImGui::SetNextWindowPos(Centre, ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
  // The title bar's close button, Cancel and Escape all just clear this flag, so cancelling
  // happens in one place after End.
  bool bOpen = true;
  if (ImGui::Begin("Color Picker", &bOpen, ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize)) {
    const FLinearColor Shown = LinearToDisplay(Picker.GetCurrentColor());
    float Rgba[4] = {Shown.R, Shown.G, Shown.B, Shown.A};
    ImGuiColorEditFlags Flags = ImGuiColorEditFlags_PickerHueWheel;
    if (!bAlpha) Flags |= ImGuiColorEditFlags_NoAlpha;
    const bool bEdited = ImGui::ColorPicker4("##picker", Rgba, Flags);
    const bool bActive = ImGui::IsItemActive();
    if (bEdited) {
      // The begin goes out before the first ChangeColor, so that this change already counts as
      // part of the drag.
      if (bActive && !bDragging) {
        bDragging = true;
        Picker.BeginInteractivePick();
      }
      bChanged = true;
      Picker.ChangeColor(DisplayToLinear(FLinearColor(Rgba[0], Rgba[1], Rgba[2], bAlpha ? Rgba[3] : 1.0f)));
    }
    if (bDragging && !bActive) {
      bDragging = false;
      bChanged = true;
      Picker.EndInteractivePick();
    }
    // With no field being edited, Enter is OK and Escape is Cancel.
    const bool bKeys = ImGui::IsWindowFocused() && !ImGui::IsAnyItemActive();
    const bool bEnter = bKeys && (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
                                  ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false));
    const bool bEscape = bKeys && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false);
    // The button stands before the || because evaluating it also draws it; the other way round it
    // would vanish on the frame Enter is pressed.
    if (ImGui::Button("OK") || bEnter) {
      bChanged = true;
      Picker.PressOk();
    }
    ImGui::SameLine();
    if (ImGui::Button("Cancel") || bEscape) bOpen = false;
  }
  ImGui::End();
  // OK may have closed the picker in this same frame, and then there is nothing left to cancel.
  if (!bOpen && Picker.IsOpen()) {
    bChanged = true;
    Picker.Cancel();
  }
}

}  // namespace kelvo::window
