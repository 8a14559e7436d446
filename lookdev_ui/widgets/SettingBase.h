#pragma once
// Setting rows of the content: a named row, an on/off check mark, a number
// with decrease and increase buttons, and a text field row.

#include "engine/widgets/Widget.h"

class UButton;
class UButtonSimple;
class UEditableText;
class UImage;
class UTextBlock;

class USettingBase : public UUserWidget {
  KELVO_CLASS(USettingBase, UUserWidget)

 public:
  FText NewSettingName = FText::FromString("Setting?");
  int32 AllTextSize = 18;

 protected:
  void BindWidgets() override;
  // The engine's pre-construct step (and the content's event) is not run.
  void NativePreConstruct() override;
  UTextBlock* SettingNameText = nullptr;
};

using FOnSettingChange = TDynamicMulticastDelegate<bool>;

class USettingBool : public USettingBase {
  KELVO_CLASS(USettingBool, USettingBase)

 public:
  static void RegisterFunctions(UClass& Class);
  bool Initialize() override;
  bool IsSettingEnabled() const noexcept { return bSettingEnabled; }

  FOnSettingChange OnSettingChange;
  float CheckMarkSize = 24.0f;

 protected:
  void BindWidgets() override;
  void NativePreConstruct() override;

 private:
  void OnCheckMarkButtonClicked();
  bool bSettingEnabled = false;
  UButton* CheckMarkButton = nullptr;
  UImage* CheckMarkImage = nullptr;
};

using FOnNumberChange = TDynamicMulticastDelegate<int32>;

class USettingNumber : public USettingBase {
  KELVO_CLASS(USettingNumber, USettingBase)

 public:
  USettingNumber();
  static void RegisterFunctions(UClass& Class);
  bool Initialize() override;
  // Clamped to the caps and shown; an unchanged value leaves the text alone.
  int32 SetNumberValue(int32 NewValue);
  int32 GetDisplayedNumValue() const noexcept { return DisplayedNumValue; }

  FOnNumberChange OnNumberChange;
  int32 CurrentNumValue = 8;
  int32 CapMinNum = 1;
  int32 CapMaxNum = 16;
  int32 DeltaChange = 1;

 protected:
  void BindWidgets() override;
  void NativePreConstruct() override;

 private:
  void OnIncreaseClicked();
  void OnDecreaseClicked();
  void Step(int64 Delta);
  int32 DisplayedNumValue = 8;
  UButtonSimple* DecreaseButton = nullptr;
  UButtonSimple* IncreaseButton = nullptr;
  UTextBlock* NumberText = nullptr;
};

class USettingText : public USettingBase {
  KELVO_CLASS(USettingText, USettingBase)

 protected:
  void BindWidgets() override;

 private:
  UEditableText* SettingTextField = nullptr;
};
