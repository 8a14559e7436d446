/*
 * Implements the widget operations that do more than store a value. Spin box and slider clamp the
 * input, compare it with the stored value, and only then store and broadcast it.
 */
#include "engine/widgets/CommonWidgets.h"

#include <algorithm>
#include <cmath>

#include "engine/image/Texture.h"

KELVO_IMPLEMENT_CLASS(UTextBlock, "TextBlock", "/Script/UMG")
KELVO_IMPLEMENT_CLASS(UImage, "Image", "/Script/UMG")
KELVO_IMPLEMENT_CLASS(USpinBox, "SpinBox", "/Script/UMG")
KELVO_IMPLEMENT_CLASS(USlider, "Slider", "/Script/UMG")
KELVO_IMPLEMENT_CLASS(UCheckBox, "CheckBox", "/Script/UMG")
KELVO_IMPLEMENT_CLASS(UEditableText, "EditableText", "/Script/UMG")

void UImage::SetBrushFromTexture(UTexture2D* Texture, bool bMatchSize) {
  Brush.ResourceObject = Texture;
  // A null texture clears the resource but leaves the brush size as it was.
  if (Texture && bMatchSize) Brush.ImageSize = FVector2D(Texture->GetSizeX(), Texture->GetSizeY());
}

namespace {

// NaN stays NaN: there is no limit it lies within.
float ClampToLimits(float Value, const std::optional<float>& Min, const std::optional<float>& Max) {
  if (std::isnan(Value)) return Value;
  if (Min && Value < *Min) Value = *Min;
  // Tested last, so the maximum wins if the limits cross: with Min 5 and Max 2, an input of 3
  // becomes 5, then 2.
  if (Max && Value > *Max) Value = *Max;
  return Value;
}

// NaN never equals itself, so without the second test setting NaN repeatedly would broadcast every
// time.
bool SameValue(float A, float B) { return A == B || (std::isnan(A) && std::isnan(B)); }

}  // namespace

void USpinBox::SetValue(float NewValue) {
  const float Clamped = ClampToLimits(NewValue, MinValue, MaxValue);
  if (SameValue(Clamped, Value)) return;
  // Stored before the broadcast, so a handler that sets the same value again stops at the check
  // above.
  Value = Clamped;
  OnValueChanged.Broadcast(Value);
}

void USlider::SetValue(float NewValue) {
  const float Clamped = ClampToLimits(NewValue, MinValue, MaxValue);
  if (SameValue(Clamped, Value)) return;
  Value = Clamped;
  OnValueChanged.Broadcast(Value);
}

void UCheckBox::Click() {
  bIsChecked = !bIsChecked;
  OnCheckStateChanged.Broadcast(bIsChecked);
}
