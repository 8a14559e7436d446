/*
 * Opens the engine's colour picker and turns its callbacks into three delegates. The factory
 * stores the start colour and Activate opens the window. Each colour the picker commits counts as
 * a change here and is kept in LastColor; ColorCommitted fires only when an interactive pick ends,
 * with that kept colour.
 */
#include "lookdev_ui/panels/ColorPickerAsyncAction.h"

#include "engine/widgets/ColorPicker.h"

KELVO_IMPLEMENT_CLASS(UColorPickerAsyncAction, "ColorPickerAsyncAction", "/Script/KELVO")

UColorPickerAsyncAction* UColorPickerAsyncAction::ColorPicker(const FLinearColor& InitialColor) {
  auto* Action = NewObject<UColorPickerAsyncAction>(GetTransientPackage());
  Action->InitialColor = InitialColor;
  // Seeded so that a pick that ends without a change still reports the start colour.
  Action->LastColor = InitialColor;
  return Action;
}

void UColorPickerAsyncAction::Activate() {
  FColorPickerArgs Args;
  Args.bIsModal = false;
  Args.bOpenAsMenu = false;
  Args.bUseAlpha = true;
  Args.bExpandAdvancedSection = true;
  Args.bOnlyRefreshOnMouseUp = false;
  // With both refresh limits off, changes arrive during the drag, before mouse up or OK.
  Args.bOnlyRefreshOnOk = false;
  // The engine's display gamma.
  Args.DisplayGamma = [] { return 2.2f; };
  Args.InitialColorOverride = InitialColor;
  // The window may outlive the action: the callbacks hold it weakly.
  Args.OnColorCommitted.BindWeakLambda(this, [this](FLinearColor Color) { OnColorCommitted(Color); });
  Args.OnColorPickerCancelled.BindWeakLambda(this, [this](FLinearColor Color) { OnColorPickerCancelled(Color); });
  Args.OnInteractivePickEnd.BindWeakLambda(this, [this] { OnInteractivePickEnd(); });
  OpenColorPicker(Args);
}

void UColorPickerAsyncAction::OnColorCommitted(FLinearColor Color) {
  LastColor = Color;
  ColorChanged.Broadcast(Color);
}

void UColorPickerAsyncAction::OnColorPickerCancelled(FLinearColor Color) {
  LastColor = Color;
  Canceled.Broadcast(Color);
}

void UColorPickerAsyncAction::OnInteractivePickEnd() const { ColorCommitted.Broadcast(LastColor); }
