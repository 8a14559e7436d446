#pragma once
// UColorChooser: the application's colour chooser widget. The content turns
// its colour wheel's changes into the three events.

#include "engine/widgets/Widget.h"

class UJoyColorWheel;

using FOnColorChanged = TDynamicMulticastDelegate<FLinearColor>;
using FOnColorCommitted = TDynamicMulticastDelegate<FLinearColor>;
using FOnColorCancelled = TDynamicMulticastDelegate<>;

class UColorChooser : public UUserWidget {
  KELVO_CLASS(UColorChooser, UUserWidget)

 public:
  FOnColorChanged OnColorChanged;
  FOnColorCommitted OnColorCommitted;
  FOnColorCancelled OnColorCancelled;
  FLinearColor InitialColor{1, 1, 1, 1};
  TWeakObjectPtr<UObject> WidgetToStore;
  UJoyColorWheel* JoyColorWheel = nullptr;

 protected:
  void BindWidgets() override;
  // The wheel starts at the initial colour, quietly.
  void RebuildWidget() override;
};
