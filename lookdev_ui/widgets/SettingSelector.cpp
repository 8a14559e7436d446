/*
 * Keeps a row of selectable buttons in step with one chosen index, where -1 means none.
 * UpdateButtons stores a new set-up and rebuilds or reuses the buttons; a click travels from the
 * button by name to BroadcastNewIndex and on to ChangeIndex, which applies the selection rules,
 * refreshes the looks and tells listeners. The index range depends on the button count and the
 * zero-index flag, so it has to be updated before an index is checked or a button is numbered.
 */
#include "lookdev_ui/widgets/SettingSelector.h"

#include <algorithm>

#include "engine/widgets/Panels.h"
#include "lookdev_ui/widgets/ButtonSelectable.h"

KELVO_IMPLEMENT_CLASS(USettingSelector, "SettingSelector", "/Script/UMGHelpers")

void USettingSelector::RegisterFunctions(UClass& Class) {
  Class.AddMemberFunction("UpdateButtons", &USettingSelector::UpdateButtons);
  Class.AddMemberFunction("RequestChangeIndex", &USettingSelector::RequestChangeIndex);
  Class.AddMemberFunction("GetCurrentIndex", &USettingSelector::GetCurrentIndex);
  Class.AddMemberFunction("GetButtonBox", &USettingSelector::GetButtonBox);
  Class.AddMemberFunction("BroadcastNewIndex", &USettingSelector::BroadcastNewIndex);
}

void USettingSelector::BindWidgets() {
  Super::BindWidgets();
  BindWidget(ButtonBox, "ButtonBox");
}

bool USettingSelector::IsButtonClass(const UClass* Class) const {
  return Class && Class->IsChildOf(UButtonSelectable::StaticClass());
}

void USettingSelector::UpdateIndexRange() {
  // With 4 buttons the range is 0 to 3 when counting from zero, and 1 to 4 otherwise. With none
  // the upper end falls below the lower, so no index fits.
  MinIndex = bUseZeroIndex ? 0 : 1;
  MaxIndex = bUseZeroIndex ? NumButtons - 1 : NumButtons;
}

bool USettingSelector::Initialize() {
  if (!Super::Initialize()) return false;
  UpdateIndexRange();
  // A starting index outside the range is dropped without a broadcast.
  if (CurrentIndex < MinIndex || CurrentIndex > MaxIndex) CurrentIndex = -1;
  RebuildButtons();
  return true;
}

void USettingSelector::UpdateButtons(UClass* NewButtonClass, int32 InNumButtons, bool bButtonsFill,
                                     EHorizontalAlignment HorizAlign, EVerticalAlignment VertAlign,
                                     const std::vector<FString>& InButtonNames, int32 ButtonTextSize,
                                     bool bInAllowSelecting, int32 InSelectedIndex) {
  // An unsuitable class is ignored and the earlier one stays in use.
  if (IsButtonClass(NewButtonClass)) ButtonClass = NewButtonClass;
  ButtonNames = InButtonNames;
  bFill = bButtonsFill;
  AllTextSize = ButtonTextSize;
  ButtonHorizontalAllign = HorizAlign;
  ButtonVerticalAllign = VertAlign;
  bAllowSelecting = bInAllowSelecting;
  NumButtons = std::clamp(InNumButtons, MinNumButtons, MaxNumButtons);
  UpdateIndexRange();
  const int32 Previous = CurrentIndex;
  // Checked against the range just computed from the clamped count, so an index valid for the old
  // set may become -1.
  CurrentIndex = InSelectedIndex >= MinIndex && InSelectedIndex <= MaxIndex ? InSelectedIndex : -1;
  // Sent before the rebuild, so a listener sees the new index while the box still holds the
  // earlier buttons.
  if (CurrentIndex != Previous && OnIndexChange.IsBound()) OnIndexChange.Broadcast(CurrentIndex);
  RebuildButtons();
}

void USettingSelector::RebuildButtons() {
  if (!ButtonBox || !IsButtonClass(ButtonClass)) return;
  // With the right number of children the existing widgets are set up again in place; otherwise
  // the box is cleared and refilled.
  if (ButtonBox->GetChildrenCount() == NumButtons) {
    for (int32 i = 0; i < NumButtons; ++i)
      if (auto* Button = Cast<UButtonSelectable>(ButtonBox->GetChildAt(i))) SetupButton(*Button, i);
    return;
  }
  ButtonBox->ClearChildren();
  for (int32 i = 0; i < NumButtons; ++i) {
    auto* Button = Cast<UButtonSelectable>(CreateWidgetInstance(*this, ButtonClass));
    if (!Button) continue;
    ButtonBox->AddChild(Button);
    // Comes after AddChild, because SetupButton writes the layout through the slot the button gets
    // from its parent.
    SetupButton(*Button, i);
    RebindDynamic(Button->OnButtonIndexSelected, this, "BroadcastNewIndex");
  }
}

void USettingSelector::SetupButton(UButtonSelectable& Button, int32 Position) const {
  const int32 Index = Position + MinIndex;
  // Both are set, as the button's pre-construct copies NewButtonIndex into ButtonIndex. Position 0
  // becomes index 1 when MinIndex is 1.
  Button.NewButtonIndex = Index;
  Button.ButtonIndex = Index;
  // Buttons past the end of the name list keep the label they have.
  if (Position < static_cast<int32>(ButtonNames.size()))
    Button.UpdateButtonText(FText::FromString(ButtonNames[static_cast<size_t>(Position)]));
  Button.UpdateButtonTextSize(AllTextSize);
  Button.bIsSelected = CurrentIndex == Index;
  if (bAllowSelecting && Button.bIsSelected) {
    Button.SetupSelectedState();
  } else {
    Button.SetupDeSelectedState();
  }
  if (auto* Slot = Cast<UBoxSlot>(Button.Slot)) {
    Slot->SetHorizontalAlignment(ButtonHorizontalAllign);
    Slot->SetVerticalAlignment(ButtonVerticalAllign);
    Slot->SetSize(FSlateChildSize{1.0f, bFill ? ESlateSizeRule::Fill : ESlateSizeRule::Automatic});
    Slot->SetPadding(FMargin(ButtonSpacing));
  }
}

void USettingSelector::RefreshButtonStates() const {
  if (!ButtonBox) return;
  for (UWidget* Child : ButtonBox->GetAllChildren()) {
    auto* Button = Cast<UButtonSelectable>(Child);
    if (!Button) continue;
    // Compares the button's own index, not its place in the box, so the MinIndex offset needs no
    // handling here.
    Button->bIsSelected = CurrentIndex == Button->ButtonIndex;
    if (bAllowSelecting && Button->bIsSelected) {
      Button->SetupSelectedState();
    } else {
      Button->SetupDeSelectedState();
    }
  }
}

void USettingSelector::ChangeIndex(int32 NewIndex) {
  // An index below the first button's selects nothing that exists: refused.
  if (NewIndex != CurrentIndex && NewIndex >= 0 && NewIndex < MinIndex) return;
  // Two ways to deselect: choosing the current index again with toggling on, or asking for an
  // index outside the range. With range 1 to 3 and 2 selected, both -1 and 4 clear the selection,
  // while 0 was already refused above.
  const bool bDeselect = (NewIndex == CurrentIndex && bAllowToggle) ||
                         (NewIndex != CurrentIndex && (NewIndex < MinIndex || NewIndex > MaxIndex));
  if (NewIndex == CurrentIndex && !bAllowToggle) {
    // Choosing the current index without toggling changes nothing but still notifies listeners.
    if (OnIndexChange.IsBound()) OnIndexChange.Broadcast(CurrentIndex);
    return;
  }
  if (!bDeselect) {
    CurrentIndex = NewIndex;
    RefreshButtonStates();
    if (OnIndexChange.IsBound()) OnIndexChange.Broadcast(CurrentIndex);
    return;
  }
  // Nothing is selected, so there is nothing to clear or announce.
  if (CurrentIndex == -1) return;
  CurrentIndex = -1;
  RefreshButtonStates();
  if (OnIndexChange.IsBound()) OnIndexChange.Broadcast(-1);
}

void USettingSelector::RequestChangeIndex(int32 NewIndex) { ChangeIndex(NewIndex); }

void USettingSelector::BroadcastNewIndex(int32 ButtonIndexClicked) {
  ChangeIndex(ButtonIndexClicked);
  // Sends the index after the change, not the one clicked: a click that toggles the selection off
  // reports -1.
  if (OnIndexClicked.IsBound()) OnIndexClicked.Broadcast(CurrentIndex);
}
