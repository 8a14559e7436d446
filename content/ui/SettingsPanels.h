#pragma once
// The content's settings panels of the HUD: the post-process panel with its
// five sliders and the model transform panel that turns the model.

#include "engine/framework/CineCameraComponent.h"
#include "lookdev_ui/panels/ModelTransform.h"
#include "lookdev_ui/panels/SliderToggle.h"
#include "lookdev_ui/panels/VfxSettings.h"

class UCheckBox;
class USlider;
class USpinBox;

// A caption and a slider; the user's moves are the panel's OnValueChanged,
// a value shown by SetSliderVal is not.
class UWBP_SliderToggle : public USliderToggle {
  KELVO_CLASS(UWBP_SliderToggle, USliderToggle)

 public:
  static void RegisterFunctions(UClass& Class);
  void OnSetSliderVal(float NewVal);
  void OnSliderMoved(float NewVal);
  void SetCaption(const FString& Caption, float Min, float Max);
  USlider* GetSlider() const;

 protected:
  void BuildWidgetTree() override;
  void NativeOnInitialized() override;

 private:
  bool bShowingValue = false;
};

class UWBP_VfxSettings : public UVfxSettings {
  KELVO_CLASS(UWBP_VfxSettings, UVfxSettings)

 public:
  static void RegisterFunctions(UClass& Class);
  void OnEffectsToggled(bool bEnabled) { UpdateAllPostProcessEnabled(bEnabled); }

 protected:
  void BuildWidgetTree() override;
  void NativeOnInitialized() override;
  // The panel edits the first player's camera, the one the views show.
  void ConstructActiveSetting_Implementation() override;
};

// Pitch, yaw and roll of the model, in degrees.
class UWBP_ModelTransform : public UModelTransform {
  KELVO_CLASS(UWBP_ModelTransform, UModelTransform)

 public:
  static void RegisterFunctions(UClass& Class);
  void OnRotationChanged(float Unused);

 protected:
  void BuildWidgetTree() override;
  void NativeOnInitialized() override;
  // Shows the model's rotation as it is now.
  void ConstructActiveSetting_Implementation() override;

 private:
  USceneComponent* ModelRoot() const;
  bool bShowingRotation = false;
};
