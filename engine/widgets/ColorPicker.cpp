/*
 * Drives the single picker window as a small state machine: it is open exactly while Args holds a
 * value, and user actions on a closed window do nothing. Delegates are copied out of Args before
 * they run, because a callback may close or reopen the window and so destroy the stored ones.
 */
#include "engine/widgets/ColorPicker.h"

bool OpenColorPicker(const FColorPickerArgs& Args) {
  FColorPickerWindow::Get().Open(Args);
  return true;
}

void DestroyColorPicker() { FColorPickerWindow::Get().Close(); }

FColorPickerWindow& FColorPickerWindow::Get() {
  static FColorPickerWindow Window;
  return Window;
}

void FColorPickerWindow::Open(const FColorPickerArgs& InArgs) {
  Close();
  Args = InArgs;
  Current = InArgs.InitialColorOverride;
  bInteractive = false;
  bPendingChange = false;
}

void FColorPickerWindow::Close() {
  if (!Args) return;
  // A callback may open another window: it must find this one closed.
  const FColorPickerArgs Closed = std::move(*Args);
  Args.reset();
  Closed.OnColorPickerWindowClosed.ExecuteIfBound();
}

void FColorPickerWindow::ChangeColor(const FLinearColor& Color) {
  if (!Args) return;
  Current = Color;
  // Holds the report back, though Current already shows the new colour. With only the mouse-up
  // option set, a change outside a drag is still reported at once.
  if (Args->bOnlyRefreshOnOk || (Args->bOnlyRefreshOnMouseUp && bInteractive)) {
    bPendingChange = true;
    return;
  }
  const auto Committed = Args->OnColorCommitted;
  Committed.ExecuteIfBound(Current);
}

void FColorPickerWindow::BeginInteractivePick() {
  if (!Args || bInteractive) return;
  bInteractive = true;
  const auto Begin = Args->OnInteractivePickBegin;
  Begin.ExecuteIfBound();
}

void FColorPickerWindow::EndInteractivePick() {
  if (!Args || !bInteractive) return;
  bInteractive = false;
  const FColorPickerArgs Copy = *Args;
  // When OK is required, the drag's end reports no colour; PressOk does so later.
  if (bPendingChange && Copy.bOnlyRefreshOnMouseUp && !Copy.bOnlyRefreshOnOk) {
    bPendingChange = false;
    Copy.OnColorCommitted.ExecuteIfBound(Current);
  }
  Copy.OnInteractivePickEnd.ExecuteIfBound();
}

void FColorPickerWindow::PressOk() {
  if (!Args) return;
  const FColorPickerArgs Copy = *Args;
  const FLinearColor Chosen = Current;
  // The closed callback runs before the commit and may open another window, which overwrites
  // Current; hence the copy in Chosen.
  Close();
  Copy.OnColorCommitted.ExecuteIfBound(Chosen);
}

void FColorPickerWindow::Cancel() {
  if (!Args) return;
  const FColorPickerArgs Copy = *Args;
  Close();
  Copy.OnColorPickerCancelled.ExecuteIfBound(Copy.InitialColorOverride);
}
