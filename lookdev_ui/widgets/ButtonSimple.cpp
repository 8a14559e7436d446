/*
 * Implements a button with one label. Initialize ties the inner button's click to a function
 * registered by name, which broadcasts OnButtonClick. The text and size setters store the value
 * before applying it, so pre-construct can apply the stored values again.
 */
#include "lookdev_ui/widgets/ButtonSimple.h"

#include "engine/widgets/CommonWidgets.h"
#include "engine/widgets/Panels.h"

KELVO_IMPLEMENT_CLASS(UButtonSimple, "ButtonSimple", "/Script/UMGHelpers")

void SetTextSize(UTextBlock* Text, int32 Size) {
  if (!Text) return;
  FSlateFontInfo Font = Text->GetFont();
  Font.Size = Size;
  Text->SetFont(Font);
}

void UButtonSimple::RegisterFunctions(UClass& Class) {
  // Must match the name given to RebindDynamic in Initialize. The lambda makes a virtual call, so
  // a derived button's override handles the click.
  Class.AddFunction<void(UObject*)>("OnButtonWidgClicked",
                                    [](UObject* Self) { static_cast<UButtonSimple*>(Self)->OnButtonWidgClicked(); });
  Class.AddMemberFunction("UpdateButtonText", &UButtonSimple::UpdateButtonText);
  Class.AddMemberFunction("UpdateButtonTextSize", &UButtonSimple::UpdateButtonTextSize);
}

void UButtonSimple::BindWidgets() {
  Super::BindWidgets();
  BindWidget(ButtonWidg, "ButtonWidg");
  BindWidget(ButtonText, "ButtonText");
}

bool UButtonSimple::Initialize() {
  if (!Super::Initialize()) return false;
  if (ButtonWidg) RebindDynamic(ButtonWidg->OnClicked, this, "OnButtonWidgClicked");
  return true;
}

void UButtonSimple::NativePreConstruct() {
  // The engine's pre-construct step (and the content's event) is not run.
  UpdateButtonText(NewButtonText);
  UpdateButtonTextSize(NewButtonTextSize);
}

void UButtonSimple::OnButtonWidgClicked() {
  if (OnButtonClick.IsBound()) OnButtonClick.Broadcast();
}

void UButtonSimple::UpdateButtonText(FText InButtonText) {
  NewButtonText = std::move(InButtonText);
  // Without a label the text is still stored, and is shown by the next pre-construct that finds
  // one.
  if (ButtonText) ButtonText->SetText(NewButtonText);
}

void UButtonSimple::UpdateButtonTextSize(int32 NewTextSize) {
  NewButtonTextSize = NewTextSize;
  SetTextSize(ButtonText, NewTextSize);
}
