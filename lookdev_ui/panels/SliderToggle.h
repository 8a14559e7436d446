#pragma once
// USliderToggle: a slider with a value read-out, built in the content, which
// broadcasts OnValueChanged and implements SetSliderVal.

#include "engine/widgets/Widget.h"

using FOnSliderToggleValueChanged = TDynamicMulticastDelegate<float>;

class USliderToggle : public UUserWidget {
  KELVO_CLASS(USliderToggle, UUserWidget)

 public:
  static void RegisterFunctions(UClass& Class);

  // InFloat cut to NumFractDigits decimal places, toward zero; 0 for 0 and NaN,
  // and the value itself when the scaled value does not fit an int32.
  static float TrncDgts(float InFloat, int32 NumFractDigits);

  static constexpr const char* SetSliderValEvent = "SetSliderVal";
  void SetSliderVal(float NewVal) { CallFunctionByName<void(float)>(SetSliderValEvent, NewVal); }

  FOnSliderToggleValueChanged OnValueChanged;
};
