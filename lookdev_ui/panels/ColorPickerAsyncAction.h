#pragma once
// UColorPickerAsyncAction: opens the engine's colour-picker window and relays
// every change, the end of each drag with the last colour, and a cancel.

#include "engine/core/Math.h"
#include "engine/delegates/Delegates.h"
#include "engine/framework/BlueprintAsyncActionBase.h"

using ColorPickerOutputPin = TDynamicMulticastDelegate<FLinearColor>;

class UColorPickerAsyncAction : public UBlueprintAsyncActionBase {
  KELVO_CLASS(UColorPickerAsyncAction, UBlueprintAsyncActionBase)

 public:
  static UColorPickerAsyncAction* ColorPicker(const FLinearColor& InitialColor);
  void Activate() override;

  ColorPickerOutputPin ColorChanged;
  ColorPickerOutputPin ColorCommitted;
  ColorPickerOutputPin Canceled;
  FLinearColor InitialColor{1, 1, 1, 1};
  FLinearColor LastColor{1, 1, 1, 1};

 protected:
  void OnColorCommitted(FLinearColor Color);
  void OnColorPickerCancelled(FLinearColor Color);
  void OnInteractivePickEnd() const;
};
