/*
 * Gives a button an index and a selected state, and a variant of it two more labels. A click
 * broadcasts the button's index and changes no state here; the owner answers by passing the chosen
 * index to SetButtonSelected, which each button compares with its own. The New... fields hold the
 * wanted values, and pre-construct applies them to the live index and labels.
 */
#include "lookdev_ui/widgets/ButtonSelectable.h"

#include "engine/widgets/CommonWidgets.h"

KELVO_IMPLEMENT_CLASS(UButtonSelectable, "ButtonSelectable", "/Script/UMGHelpers")
KELVO_IMPLEMENT_CLASS(UButtonSelectDelux, "ButtonSelectDelux", "/Script/UMGHelpers")

void UButtonSelectable::RegisterFunctions(UClass& Class) {
  Class.AddMemberFunction("GetButtonIndex", &UButtonSelectable::GetButtonIndex);
  Class.AddMemberFunction("GetButtonIsSelected", &UButtonSelectable::GetButtonIsSelected);
  Class.AddMemberFunction("SetButtonSelected", &UButtonSelectable::SetButtonSelected);
  Class.AddMemberFunction("UpdateButtonIndex", &UButtonSelectable::UpdateButtonIndex);
}

void UButtonSelectable::SetButtonSelected(int32 SelectedIndex, bool bShowSelectedState) {
  // The flag follows the index even when bShowSelectedState is false; that argument only decides
  // the look. With ButtonIndex 2, a call of (2, false) marks the button selected yet shows it
  // deselected.
  bIsSelected = SelectedIndex == ButtonIndex;
  if (bShowSelectedState && bIsSelected) {
    SetupSelectedState();
  } else {
    SetupDeSelectedState();
  }
}

void UButtonSelectable::NativePreConstruct() {
  Super::NativePreConstruct();
  ButtonIndex = NewButtonIndex;
}

void UButtonSelectable::OnButtonWidgClicked() {
  // Takes the place of the base handler, so a click reports through OnButtonIndexSelected and not
  // through OnButtonClick.
  if (OnButtonIndexSelected.IsBound()) OnButtonIndexSelected.Broadcast(ButtonIndex);
}

void UButtonSelectDelux::RegisterFunctions(UClass& Class) {
  Class.AddMemberFunction("UpdateButtonText2Size", &UButtonSelectDelux::UpdateButtonText2Size);
  Class.AddMemberFunction("UpdateButtonText3Size", &UButtonSelectDelux::UpdateButtonText3Size);
  Class.AddMemberFunction("UpdateSecondaryButtonText", &UButtonSelectDelux::UpdateSecondaryButtonText);
}

void UButtonSelectDelux::BindWidgets() {
  Super::BindWidgets();
  BindWidget(SecondaryTextBox, "SecondaryTextBox");
  BindWidget(ButtonText2, "ButtonText2");
  BindWidget(ButtonText3, "ButtonText3");
}

void UButtonSelectDelux::NativePreConstruct() {
  Super::NativePreConstruct();
  UpdateSecondaryButtonText(NewButtonText2, NewButtonText3);
  SetTextSize(ButtonText2, NewButtonText2Size);
  SetTextSize(ButtonText3, NewButtonText3Size);
}

void UButtonSelectDelux::UpdateButtonText2Size(int32 NewTextSize) {
  NewButtonText2Size = NewTextSize;
  SetTextSize(ButtonText2, NewTextSize);
}

void UButtonSelectDelux::UpdateButtonText3Size(int32 NewTextSize) {
  NewButtonText3Size = NewTextSize;
  SetTextSize(ButtonText3, NewTextSize);
}

void UButtonSelectDelux::UpdateSecondaryButtonText(FText InButtonText2, FText InButtonText) {
  NewButtonText2 = std::move(InButtonText2);
  NewButtonText3 = std::move(InButtonText);
  // The box collapses only when both texts are empty. With one of them set the box shows, and the
  // other label is simply blank.
  if (NewButtonText2.IsEmpty() && NewButtonText3.IsEmpty()) {
    if (SecondaryTextBox) SecondaryTextBox->SetVisibility(ESlateVisibility::Collapsed);
    return;
  }
  if (ButtonText2) ButtonText2->SetText(NewButtonText2);
  if (ButtonText3) ButtonText3->SetText(NewButtonText3);
  if (SecondaryTextBox) SecondaryTextBox->SetVisibility(ESlateVisibility::SelfHitTestInvisible);
}
