/*
 * Implements rows for settings: a name label, and below it an on/off mark, a number with two
 * buttons, or a text field. Clicks arrive through functions registered by name, change the row's
 * own state first and then broadcast the new value. Pre-construct applies the name and size, and
 * brings the mark or number in line with its starting value.
 */
#include "lookdev_ui/widgets/SettingBase.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/widgets/CommonWidgets.h"
#include "engine/widgets/Panels.h"
#include "lookdev_ui/widgets/ButtonSimple.h"

KELVO_IMPLEMENT_CLASS(USettingBase, "SettingBase", "/Script/UMGHelpers")
KELVO_IMPLEMENT_CLASS(USettingBool, "SettingBool", "/Script/UMGHelpers")
KELVO_IMPLEMENT_CLASS(USettingNumber, "SettingNumber", "/Script/UMGHelpers")
KELVO_IMPLEMENT_CLASS(USettingText, "SettingText", "/Script/UMGHelpers")

void USettingBase::BindWidgets() {
  Super::BindWidgets();
  BindWidget(SettingNameText, "SettingNameText");
}

void USettingBase::NativePreConstruct() {
  if (!SettingNameText) return;
  SettingNameText->SetText(NewSettingName);
  SetTextSize(SettingNameText, AllTextSize);
}

// ---------------------------------------------------------------- on/off

void USettingBool::RegisterFunctions(UClass& Class) {
  Class.AddMemberFunction("OnCheckMarkButtonClicked", &USettingBool::OnCheckMarkButtonClicked);
}

void USettingBool::BindWidgets() {
  Super::BindWidgets();
  BindWidget(CheckMarkButton, "CheckMarkButton");
  BindWidget(CheckMarkImage, "CheckMarkImage");
}

bool USettingBool::Initialize() {
  if (!Super::Initialize()) return false;
  if (CheckMarkButton) RebindDynamic(CheckMarkButton->OnClicked, this, "OnCheckMarkButtonClicked");
  return true;
}

void USettingBool::NativePreConstruct() {
  Super::NativePreConstruct();
  if (!CheckMarkImage) return;
  // The image decides the starting state: a mark designed as visible starts enabled. Without an
  // image the flag keeps its value.
  bSettingEnabled = CheckMarkImage->IsVisible();
  CheckMarkImage->SetDesiredSizeOverride(FVector2D(CheckMarkSize, CheckMarkSize));
}

void USettingBool::OnCheckMarkButtonClicked() {
  bSettingEnabled = !bSettingEnabled;
  // Hidden keeps the image's place in the layout, unlike Collapsed, so the row does not shift when
  // toggled. The broadcast follows even without an image.
  if (CheckMarkImage)
    CheckMarkImage->SetVisibility(bSettingEnabled ? ESlateVisibility::SelfHitTestInvisible : ESlateVisibility::Hidden);
  OnSettingChange.Broadcast(bSettingEnabled);
}

// ---------------------------------------------------------------- number

USettingNumber::USettingNumber() {
  CapMinNum = 1;
  CapMaxNum = 16;
  DisplayedNumValue = 0;
  CurrentNumValue = SetNumberValue(8);
}

void USettingNumber::RegisterFunctions(UClass& Class) {
  Class.AddMemberFunction("OnIncreaseClicked", &USettingNumber::OnIncreaseClicked);
  Class.AddMemberFunction("OnDecreaseClicked", &USettingNumber::OnDecreaseClicked);
}

void USettingNumber::BindWidgets() {
  Super::BindWidgets();
  BindWidget(DecreaseButton, "DecreaseButton");
  BindWidget(IncreaseButton, "IncreaseButton");
  BindWidget(NumberText, "NumberText");
}

bool USettingNumber::Initialize() {
  if (!Super::Initialize()) return false;
  // These are UButtonSimple widgets, so the row listens to their OnButtonClick rather than to a
  // raw button's OnClicked.
  if (IncreaseButton) RebindDynamic(IncreaseButton->OnButtonClick, this, "OnIncreaseClicked");
  if (DecreaseButton) RebindDynamic(DecreaseButton->OnButtonClick, this, "OnDecreaseClicked");
  return true;
}

void USettingNumber::NativePreConstruct() {
  Super::NativePreConstruct();
  CurrentNumValue = SetNumberValue(CurrentNumValue);
}

int32 USettingNumber::SetNumberValue(int32 NewValue) {
  if (NewValue == DisplayedNumValue) return NewValue;
  // With caps 1 and 16, a value of 0 becomes 1, 20 becomes 16 and 8 stays. Unlike std::clamp, this
  // form is still defined if the lower cap is above the upper one.
  DisplayedNumValue = NewValue < CapMinNum ? CapMinNum : std::min(NewValue, CapMaxNum);
  if (NumberText) NumberText->SetText(FText::FromString(std::to_string(DisplayedNumValue)));
  return DisplayedNumValue;
}

void USettingNumber::Step(int64 Delta) {
  const int32 Old = DisplayedNumValue;
  // Wide arithmetic: a step past the int32 limits clamps instead of wrapping.
  const int64 Wanted = Old + Delta;
  const auto Target = static_cast<int32>(std::clamp<int64>(Wanted, INT32_MIN, INT32_MAX));
  // Broadcasts only when the shown number moved. At 16 with a cap of 16, a step of 1 asks for 17,
  // gets 16 back and stays silent.
  if (SetNumberValue(Target) != Old) OnNumberChange.Broadcast(DisplayedNumValue);
}

void USettingNumber::OnIncreaseClicked() { Step(DeltaChange); }
// Widened before the minus sign, since negating the smallest int32 would overflow.
void USettingNumber::OnDecreaseClicked() { Step(-static_cast<int64>(DeltaChange)); }

// ---------------------------------------------------------------- text

void USettingText::BindWidgets() {
  Super::BindWidgets();
  BindWidget(SettingTextField, "SettingTextField");
}
