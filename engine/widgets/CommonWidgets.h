#pragma once
// The leaf widgets: text, image, spin box, slider, check box, editable text.

#include <optional>

#include "engine/widgets/Widget.h"

class UTexture2D;

class UTextBlock : public UWidget {
  KELVO_CLASS(UTextBlock, UWidget)

 public:
  void SetText(const FText& InText) { Text = InText; }
  const FText& GetText() const noexcept { return Text; }
  void SetColorAndOpacity(const FSlateColor& InColor) { ColorAndOpacity = InColor; }
  const FSlateColor& GetColorAndOpacity() const noexcept { return ColorAndOpacity; }
  void SetFont(const FSlateFontInfo& InFont) { Font = InFont; }
  const FSlateFontInfo& GetFont() const noexcept { return Font; }

 private:
  FText Text;
  FSlateColor ColorAndOpacity;
  FSlateFontInfo Font;
};

class UImage : public UWidget {
  KELVO_CLASS(UImage, UWidget)

 public:
  void SetBrush(const FSlateBrush& InBrush) { Brush = InBrush; }
  const FSlateBrush& GetBrush() const noexcept { return Brush; }
  // With bMatchSize the brush takes the texture's size; otherwise it keeps its own.
  void SetBrushFromTexture(UTexture2D* Texture, bool bMatchSize = false);
  void SetColorAndOpacity(const FLinearColor& InColor) { ColorAndOpacity = InColor; }
  const FLinearColor& GetColorAndOpacity() const noexcept { return ColorAndOpacity; }
  void SetDesiredSizeOverride(FVector2D Size) { DesiredSizeOverride = Size; }
  const std::optional<FVector2D>& GetDesiredSizeOverride() const noexcept { return DesiredSizeOverride; }

 private:
  FSlateBrush Brush;
  FLinearColor ColorAndOpacity{1, 1, 1, 1};
  std::optional<FVector2D> DesiredSizeOverride;
};

using FOnSpinBoxValueChangedEvent = TDynamicMulticastDelegate<float>;

// A number the user drags or types. A value set on it, by the user or by
// code, is clamped to the limits that are set and, when it changes the value,
// reported through OnValueChanged.
class USpinBox : public UWidget {
  KELVO_CLASS(USpinBox, UWidget)

 public:
  float GetValue() const noexcept { return Value; }
  void SetValue(float NewValue);
  void SetMinValue(float InMin) { MinValue = InMin; }
  void SetMaxValue(float InMax) { MaxValue = InMax; }
  void ClearMinValue() { MinValue.reset(); }
  void ClearMaxValue() { MaxValue.reset(); }
  std::optional<float> GetMinValue() const { return MinValue; }
  std::optional<float> GetMaxValue() const { return MaxValue; }

  FOnSpinBoxValueChangedEvent OnValueChanged;

 private:
  float Value = 0.0f;
  std::optional<float> MinValue;
  std::optional<float> MaxValue;
};

using FOnFloatValueChangedEvent = TDynamicMulticastDelegate<float>;

// A value from 0 to 1 (or the slider's own range), reported as it changes.
class USlider : public UWidget {
  KELVO_CLASS(USlider, UWidget)

 public:
  float GetValue() const noexcept { return Value; }
  void SetValue(float NewValue);
  float MinValue = 0.0f;
  float MaxValue = 1.0f;
  FOnFloatValueChangedEvent OnValueChanged;

 private:
  float Value = 0.0f;
};

using FOnCheckBoxComponentStateChanged = TDynamicMulticastDelegate<bool>;

class UCheckBox : public UWidget {
  KELVO_CLASS(UCheckBox, UWidget)

 public:
  bool IsChecked() const noexcept { return bIsChecked; }
  // Code sets the state quietly; a click toggles it and reports the new state.
  void SetIsChecked(bool bChecked) { bIsChecked = bChecked; }
  void Click();
  FOnCheckBoxComponentStateChanged OnCheckStateChanged;

 private:
  bool bIsChecked = false;
};

enum class ETextCommit : uint8 { Default, OnEnter, OnUserMovedFocus, OnCleared };
using FOnEditableTextCommittedEvent = TDynamicMulticastDelegate<const FText&, ETextCommit>;

class UEditableText : public UWidget {
  KELVO_CLASS(UEditableText, UWidget)

 public:
  void SetText(const FText& InText) { Text = InText; }
  const FText& GetText() const noexcept { return Text; }
  void SetHintText(const FText& InText) { HintText = InText; }
  const FText& GetHintText() const noexcept { return HintText; }
  // A password: drawn as dots, never as its text.
  void SetIsPassword(bool bInIsPassword) { bIsPassword = bInIsPassword; }
  bool GetIsPassword() const noexcept { return bIsPassword; }
  // The keys go here next: the request stands until whoever draws the widget
  // has given it the focus.
  void SetKeyboardFocus() noexcept { bKeyboardFocusRequested = true; }
  bool HasKeyboardFocusRequest() const noexcept { return bKeyboardFocusRequested; }
  void ClearKeyboardFocusRequest() noexcept { bKeyboardFocusRequested = false; }
  // The user finished the text (Enter, or left the box).
  FOnEditableTextCommittedEvent OnTextCommitted;

 private:
  FText Text;
  FText HintText;
  bool bIsPassword = false;
  bool bKeyboardFocusRequested = false;
};
