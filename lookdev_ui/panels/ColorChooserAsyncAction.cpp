/*
 * Opens the colour chooser as an asynchronous action and passes its changed, committed and
 * cancelled events on to the action's own delegates. ColorChooser only stores the arguments, so
 * callers must bind their handlers and then call Activate, which creates and places the widget. If
 * the controller is gone or supplies no chooser, Activate returns early and none of the delegates
 * fire.
 */
#include "lookdev_ui/panels/ColorChooserAsyncAction.h"

#include "engine/widgets/Panels.h"
#include "lookdev_ui/panels/ColorChooser.h"
#include "lookdev_ui/KelvoHUD.h"
#include "lookdev_ui/LogIn.h"
#include "session/player/KelvoPC.h"

KELVO_IMPLEMENT_CLASS(UColorChooserAsyncAction, "ColorChooserAsyncAction", "/Script/KELVO")

void UColorChooserAsyncAction::RegisterFunctions(UClass& Class) {
  Class.AddMemberFunction("OnColorChange", &UColorChooserAsyncAction::OnColorChange);
  Class.AddMemberFunction("OnColorCommit", &UColorChooserAsyncAction::OnColorCommit);
  Class.AddMemberFunction("OnColorCancel", &UColorChooserAsyncAction::OnColorCancel);
}

UColorChooserAsyncAction* UColorChooserAsyncAction::ColorChooser(const FLinearColor& InitialColor, AKelvoPC* InKelvoPC,
                                                                 UObject* InWidget) {
  auto* Action = NewObject<UColorChooserAsyncAction>(GetTransientPackage());
  Action->KelvoPC = InKelvoPC;
  Action->WidgetToStore = InWidget;
  Action->InitialColor = InitialColor;
  return Action;
}

// Climbs the outer chain until a widget's parent is the property canvas, then places the chooser
// 20 units beyond that panel's width: a width of 400 gives (-420, -20). Without such a canvas the
// default applies.
FVector2D UColorChooserAsyncAction::FindPlacement(UObject* Widget) {
  const FVector2D Default(-420, -20);
  if (!Cast<UWidget>(Widget)) return Default;
  for (UObject* Current = Widget; Current; Current = Current->GetOuter()) {
    const auto* AsWidget = Cast<UWidget>(Current);
    const UPanelWidget* Parent = AsWidget ? AsWidget->GetParent() : nullptr;
    if (Parent && Parent->GetName() == "PropertyWidgetCanvas")
      return FVector2D(-Parent->GetCachedGeometry().GetLocalSize().X - 20, -20);
  }
  return Default;
}

void UColorChooserAsyncAction::Activate() {
  AKelvoPC* Controller = KelvoPC.Get();
  if (!Controller) return;
  const auto Made =
      Controller->CallFunctionByName<UObject*(const FLinearColor&)>(AKelvoPC::NewColorPickerEvent, InitialColor);
  // A call that yields no value and a result of another class both end as null here.
  auto* Chooser = Cast<UColorChooser>(Made.value_or(nullptr));
  if (!Chooser) return;
  // The chooser keeps the action alive for as long as it reports.
  RegisterWithGameInstance(Controller);
  Chooser->WidgetToStore = WidgetToStore;
  // Typed bindings: a renamed handler fails to compile instead of going silent.
  Chooser->OnColorChanged.AddUObject(this, &UColorChooserAsyncAction::OnColorChange);
  Chooser->OnColorCommitted.AddUObject(this, &UColorChooserAsyncAction::OnColorCommit);
  Chooser->OnColorCancelled.AddUObject(this, &UColorChooserAsyncAction::OnColorCancel);
  Chooser->AddToViewport(0);
  Chooser->SetPositionInViewport(FindPlacement(WidgetToStore.Get()), false);
  // Anchor and alignment both use the bottom right corner, so the negative offsets move the
  // chooser left and up into the screen.
  Chooser->SetAnchorsInViewport(FAnchors(1, 1, 1, 1));
  Chooser->SetAlignmentInViewport(FVector2D(1, 1));
}

void UColorChooserAsyncAction::OnColorChange(FLinearColor Color) { ColorChanged.Broadcast(Color); }
void UColorChooserAsyncAction::OnColorCommit(FLinearColor Color) { ColorCommitted.Broadcast(Color); }
// Sends the initial colour along, so a listener that previewed changes can put it back.
void UColorChooserAsyncAction::OnColorCancel() { Cancelled.Broadcast(InitialColor); }
