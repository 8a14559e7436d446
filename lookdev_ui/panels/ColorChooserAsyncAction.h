#pragma once
// UColorChooserAsyncAction: asks the player controller's content for the
// colour chooser widget, places it at the lower right beside the property
// panel and relays its events.

#include "engine/core/Math.h"
#include "engine/framework/BlueprintAsyncActionBase.h"
#include "engine/delegates/Delegates.h"
#include "engine/object/WeakObjectPtr.h"

class AKelvoPC;

using ColorChooserOutputPin = TDynamicMulticastDelegate<FLinearColor>;

class UColorChooserAsyncAction : public UBlueprintAsyncActionBase {
  KELVO_CLASS(UColorChooserAsyncAction, UBlueprintAsyncActionBase)

 public:
  static void RegisterFunctions(UClass& Class);
  static UColorChooserAsyncAction* ColorChooser(const FLinearColor& InitialColor, AKelvoPC* InKelvoPC,
                                                UObject* InWidget);
  void Activate() override;

  // Where the chooser goes: 20 units left of the "PropertyWidgetCanvas" that
  // holds the widget (found through its outers), else (-420, -20).
  static FVector2D FindPlacement(UObject* Widget);

  ColorChooserOutputPin ColorChanged;
  ColorChooserOutputPin ColorCommitted;
  ColorChooserOutputPin Cancelled;
  TWeakObjectPtr<UObject> WidgetToStore;
  FLinearColor InitialColor{1, 1, 1, 1};

  void OnColorCancel();

 protected:
  void OnColorChange(FLinearColor Color);
  void OnColorCommit(FLinearColor Color);

 private:
  TWeakObjectPtr<AKelvoPC> KelvoPC;
};
