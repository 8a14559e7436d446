#pragma once
// The content's look-development widgets: the material list with its rows
// and editor page, and the colour chooser around a colour wheel.

#include "lookdev_ui/materials/MaterialEdit.h"
#include "lookdev_ui/materials/MaterialManager.h"
#include "lookdev_ui/materials/ModelMatInst.h"
#include "lookdev_ui/panels/ColorChooser.h"

class UWBP_MaterialEdit : public UMaterialEdit {
  KELVO_CLASS(UWBP_MaterialEdit, UMaterialEdit)

 protected:
  void BuildWidgetTree() override;
};

class UWBP_ModelMatInst : public UModelMatInst {
  KELVO_CLASS(UWBP_ModelMatInst, UModelMatInst)

 protected:
  void BuildWidgetTree() override;
};

class UWBP_MaterialManager : public UMaterialManager {
  KELVO_CLASS(UWBP_MaterialManager, UMaterialManager)

 public:
  UWBP_MaterialManager();
  static void RegisterFunctions(UClass& Class);
  // Puts back the values the material had on import: the ones its section of
  // the subject's current colourway holds.
  void OnRestoreMaterialValues(UMaterialInstanceDynamic* Material);

 protected:
  void BuildWidgetTree() override;
};

class UWBP_ColorChooser : public UColorChooser {
  KELVO_CLASS(UWBP_ColorChooser, UColorChooser)

 public:
  static void RegisterFunctions(UClass& Class);
  // The wheel's changes are the chooser's changes; OK and cancel end it.
  void OnWheelChanged(const FLinearColor& Color) { OnColorChanged.Broadcast(Color); }
  void OnOkClicked();
  void OnCancelClicked();

 protected:
  void BuildWidgetTree() override;
  void NativeOnInitialized() override;
};

// The chooser the controller makes for NewColorPicker.
UObject* MakeContentColorChooser(APlayerController* Owner, const FLinearColor& Color);
