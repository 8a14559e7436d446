/*
 * Keeps the settings that shape a row of buttons, the buttons' panel and the current index.
 * UpdateButtons replaces the settings in one call, while RequestChangeIndex moves the selection
 * from code and a click moves it from the interface. Both work on CurrentIndex, and the button
 * looks follow it.
 */
#pragma once
// USettingSelector: a row of mutually exclusive buttons built at run time
// from a selectable button class; the selected index is reported on change.

#include <vector>

#include "engine/widgets/SlateTypes.h"
#include "engine/widgets/Widget.h"

class UButtonSelectable;
class UPanelWidget;

using FOnIndexChange = TDynamicMulticastDelegate<int32>;
using FOnIndexClicked = TDynamicMulticastDelegate<int32>;

class USettingSelector : public UUserWidget {
  KELVO_CLASS(USettingSelector, UUserWidget)

 public:
  static void RegisterFunctions(UClass& Class);
  bool Initialize() override;

  // A null NewButtonClass keeps the class in use. The count is held to the limits below, so 0
  // builds 1 button and 25 builds 20.
  void UpdateButtons(UClass* NewButtonClass, int32 InNumButtons, bool bButtonsFill, EHorizontalAlignment HorizAlign,
                     EVerticalAlignment VertAlign, const std::vector<FString>& InButtonNames, int32 ButtonTextSize,
                     bool bInAllowSelecting, int32 InSelectedIndex);
  // With buttons 1 to 3, a request for 4 deselects, while 0, below the first index, is refused.
  void RequestChangeIndex(int32 NewIndex);
  int32 GetCurrentIndex() const noexcept { return CurrentIndex; }
  UPanelWidget* GetButtonBox() const noexcept { return ButtonBox; }
  int32 GetMinIndex() const noexcept { return MinIndex; }
  int32 GetMaxIndex() const noexcept { return MaxIndex; }

  FOnIndexChange OnIndexChange;
  FOnIndexClicked OnIndexClicked;
  UClass* ButtonClass = nullptr;
  // -1 stands for no selection.
  int32 CurrentIndex = -1;
  bool bUseZeroIndex = false;
  bool bAllowSelecting = true;
  // When set, clicking the selected button deselects it and reports -1; otherwise its index is
  // reported again.
  bool bAllowToggle = false;
  int32 AllTextSize = 18;
  int32 NumButtons = 1;
  std::vector<FString> ButtonNames{"Button 1"};
  float ButtonSpacing = 4.0f;
  EHorizontalAlignment ButtonHorizontalAllign = EHorizontalAlignment::HAlign_Center;
  EVerticalAlignment ButtonVerticalAllign = EVerticalAlignment::VAlign_Center;
  bool bFill = true;

 protected:
  void BindWidgets() override;
  void NativePreConstruct() override {}
  UPanelWidget* ButtonBox = nullptr;

 private:
  bool IsButtonClass(const UClass* Class) const;
  void UpdateIndexRange();
  void RebuildButtons();
  void SetupButton(UButtonSelectable& Button, int32 Position) const;
  void RefreshButtonStates() const;
  // Steps of a requested index; false when nothing changed and nothing was reported.
  void ChangeIndex(int32 NewIndex);
  void BroadcastNewIndex(int32 ButtonIndexClicked);

  int32 MinIndex = 1;
  int32 MaxIndex = 1;
  int32 MinNumButtons = 1;
  int32 MaxNumButtons = 20;
};
