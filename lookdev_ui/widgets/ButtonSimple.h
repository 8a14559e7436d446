#pragma once
// UButtonSimple: a button with one label; UButtonSelectable knows its index
// and whether it is selected; UButtonSelectDelux adds two labels in a
// secondary box. The content designs their trees.

#include "engine/widgets/Widget.h"

class UButton;
class UTextBlock;

using FOnButtonClick = TDynamicMulticastDelegate<>;

class UButtonSimple : public UUserWidget {
  KELVO_CLASS(UButtonSimple, UUserWidget)

 public:
  static void RegisterFunctions(UClass& Class);
  bool Initialize() override;

  void UpdateButtonText(FText InButtonText);
  void UpdateButtonTextSize(int32 NewTextSize);

  FText NewButtonText = FText::FromString("Default");
  int32 NewButtonTextSize = 24;
  FOnButtonClick OnButtonClick;
  UButton* ButtonWidg = nullptr;
  UTextBlock* ButtonText = nullptr;

 protected:
  void BindWidgets() override;
  void NativePreConstruct() override;
  virtual void OnButtonWidgClicked();
};

// Copies the text block's font with another size.
void SetTextSize(UTextBlock* Text, int32 Size);
