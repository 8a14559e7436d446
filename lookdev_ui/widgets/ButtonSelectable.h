/*
 * Declares buttons that can be picked from a group by index. The selected and deselected looks are
 * events called by name, so the content decides how they appear, while the code keeps only the
 * index and the flag.
 */
#pragma once
// UButtonSelectable: a button that knows its index and selection; a click
// reports the index. The content shows the two looks.

#include "lookdev_ui/widgets/ButtonSimple.h"

using FOnButtonIndexSelected = TDynamicMulticastDelegate<int32>;

class UButtonSelectable : public UButtonSimple {
  KELVO_CLASS(UButtonSelectable, UButtonSimple)

 public:
  static void RegisterFunctions(UClass& Class);

  int32 GetButtonIndex() const noexcept { return ButtonIndex; }
  bool GetButtonIsSelected() const noexcept { return bIsSelected; }
  void SetButtonSelected(int32 SelectedIndex, bool bShowSelectedState);
  // Sets both fields, because a later pre-construct copies NewButtonIndex over ButtonIndex and
  // would otherwise bring back the old index.
  void UpdateButtonIndex(int32 InButtonIndex) { NewButtonIndex = ButtonIndex = InButtonIndex; }
  void SetupSelectedState() { CallFunctionByName<void()>(SetupSelectedStateEvent); }
  void SetupDeSelectedState() { CallFunctionByName<void()>(SetupDeSelectedStateEvent); }

  static constexpr const char* SetupSelectedStateEvent = "SetupSelectedState";
  static constexpr const char* SetupDeSelectedStateEvent = "SetupDeSelectedState";

  FOnButtonIndexSelected OnButtonIndexSelected;
  int32 NewButtonIndex = 0;
  int32 ButtonIndex = 0;
  // Can be true while the deselected look is showing, when the owner does not want selection
  // displayed.
  bool bIsSelected = false;

 protected:
  void NativePreConstruct() override;
  void OnButtonWidgClicked() override;
};

// Keeps the index and click behaviour of its base and adds only the secondary labels.
class UButtonSelectDelux : public UButtonSelectable {
  KELVO_CLASS(UButtonSelectDelux, UButtonSelectable)

 public:
  static void RegisterFunctions(UClass& Class);
  void UpdateButtonText2Size(int32 NewTextSize);
  void UpdateButtonText3Size(int32 NewTextSize);
  // Both empty: the secondary box collapses and the labels keep their texts.
  void UpdateSecondaryButtonText(FText InButtonText2, FText InButtonText);

  FText NewButtonText2 = FText::FromString("Default");
  FText NewButtonText3 = FText::FromString("Default");
  int32 NewButtonText2Size = 12;
  int32 NewButtonText3Size = 12;
  // These three pointers are filled by BindWidgets and tested for null before use.
  UWidget* SecondaryTextBox = nullptr;
  UTextBlock* ButtonText2 = nullptr;
  UTextBlock* ButtonText3 = nullptr;

 protected:
  void BindWidgets() override;
  void NativePreConstruct() override;
};
