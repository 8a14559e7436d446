#pragma once
// The engine's colour-picker window. There is at most one: opening one closes
// the one before. Headless, the window is driven through FColorPickerWindow,
// as a user would: change the colour, drag, press OK or cancel.

#include <functional>
#include <optional>

#include "engine/core/Math.h"
#include "engine/delegates/Delegates.h"
#include "engine/object/WeakObjectPtr.h"

struct FColorPickerArgs {
  bool bIsModal = false;
  // The widget the window belongs to; also tells windows apart when closing.
  TWeakObjectPtr<UObject> ParentWidget;
  bool bUseAlpha = false;
  // Report changes only when a drag ends, or only when OK is pressed.
  bool bOnlyRefreshOnMouseUp = false;
  bool bOnlyRefreshOnOk = false;
  bool bExpandAdvancedSection = false;
  bool bOpenAsMenu = false;
  std::function<float()> DisplayGamma;
  std::optional<bool> sRGBOverride;
  FLinearColor InitialColorOverride{1, 1, 1, 1};

  TDelegate<void(FLinearColor)> OnColorCommitted;
  TDelegate<void(FLinearColor)> OnColorPickerCancelled;
  TDelegate<void()> OnInteractivePickBegin;
  TDelegate<void()> OnInteractivePickEnd;
  TDelegate<void()> OnColorPickerWindowClosed;
};

// Opens the window, closing any open one first. Returns whether it opened.
bool OpenColorPicker(const FColorPickerArgs& Args);
// Closes the open window, if any.
void DestroyColorPicker();

class FColorPickerWindow {
 public:
  static FColorPickerWindow& Get();

  bool IsOpen() const noexcept { return Args.has_value(); }
  // The window's parent widget while it is open and the widget lives.
  UObject* GetParentWidget() const { return Args ? Args->ParentWidget.Get() : nullptr; }
  const FColorPickerArgs* GetArgs() const { return Args ? &*Args : nullptr; }
  FLinearColor GetCurrentColor() const noexcept { return Current; }

  // The user picks a colour. It is reported at once unless the window waits
  // for OK, or for the end of the drag that is under way.
  void ChangeColor(const FLinearColor& Color);
  void BeginInteractivePick();
  void EndInteractivePick();
  // OK reports the current colour and closes; cancel reports the initial one and closes.
  void PressOk();
  void Cancel();

 private:
  friend bool OpenColorPicker(const FColorPickerArgs& Args);
  friend void DestroyColorPicker();
  void Open(const FColorPickerArgs& InArgs);
  void Close();

  std::optional<FColorPickerArgs> Args;
  FLinearColor Current{1, 1, 1, 1};
  bool bInteractive = false;
  bool bPendingChange = false;
};
