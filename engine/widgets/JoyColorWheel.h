#pragma once
// UJoyColorWheel: the colour wheel of the widget kit the colour chooser is
// built around. Setting a colour from code fires no change event.

#include "engine/widgets/Widget.h"

using FOnJoyColorChangedEvent = TDynamicMulticastDelegate<const FLinearColor&>;

class UJoyColorWheel : public UWidget {
  KELVO_CLASS(UJoyColorWheel, UWidget)

 public:
  void SetColor(const FLinearColor& NewColor, bool bSkipAnimation = true) {
    (void)bSkipAnimation;
    CurrentColor = NewColor;
  }
  const FLinearColor& GetCurrentColor() const noexcept { return CurrentColor; }
  // The user turns the wheel.
  void PickColor(const FLinearColor& NewColor) {
    CurrentColor = NewColor;
    OnColorChanged.Broadcast(CurrentColor);
  }
  FOnJoyColorChangedEvent OnColorChanged;

 private:
  FLinearColor CurrentColor{1, 1, 1, 1};
};
