#pragma once
// UVfxSettings: the post-process panel. Its five sliders write bloom,
// exposure compensation, fringe, lens flare and vignette, cut to three
// decimals, into the post-process settings of the camera it adopted.

#include "engine/object/WeakObjectPtr.h"
#include "lookdev_ui/panels/SettingsBase.h"

class UCineCameraComponent;
class USliderToggle;

class UVfxSettings : public USettingsBase {
  KELVO_CLASS(UVfxSettings, USettingsBase)

 public:
  static void RegisterFunctions(UClass& Class);

  void UpdateBloomInt(float NewBloomInt);
  void UpdateExposureComp(float NewExposureComp);
  void UpdateChromInt(float NewChromInt);
  void UpdateLensInt(float NewLensInt);
  void UpdateVignetteInt(float NewVignetteInt);
  void UpdateAllPostProcessEnabled(bool bEnabledNew);
  void UpdateSlidersFromCamPpState(UCineCameraComponent* CameraToUpdate);

  UCineCameraComponent* GetCurrentCamera() const { return CurrentCamera.Get(); }

  static constexpr const char* RequestCameraEvent = "RequestCamera";

  USliderToggle* BloomIntensitySlider = nullptr;
  USliderToggle* ExposureCompSlider = nullptr;
  USliderToggle* ChromIntensitySlider = nullptr;
  USliderToggle* LensIntensitySlider = nullptr;
  USliderToggle* VignetteIntensitySlider = nullptr;

 protected:
  void BindWidgets() override;
  void ConstructActiveSetting_Implementation() override;
  void DestructActiveSetting_Implementation() override;

 private:
  void BindSliders(bool bBind);
  // The camera may go away while the panel keeps it.
  TWeakObjectPtr<UCineCameraComponent> CurrentCamera;
};
