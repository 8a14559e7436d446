/*
 * Links five slider toggles with one camera's post-process settings in both directions.
 * UpdateSlidersFromCamPpState adopts a camera and shows its values on the sliders. While the panel
 * is the active setting, a slider's change runs the matching handler, which writes the truncated
 * value back. The handlers do nothing before a camera is adopted or after it is gone. The override
 * flags are switched separately, all five together.
 */
#include "lookdev_ui/panels/VfxSettings.h"

#include <cmath>

#include "engine/framework/CineCameraComponent.h"
#include "lookdev_ui/panels/SliderToggle.h"

KELVO_IMPLEMENT_CLASS(UVfxSettings, "VfxSettings", "/Script/KELVO")

namespace {

// Three decimals toward zero; a value beyond the int32 range stays as it is.
float TruncateToThousandths(float Value) {
  // NaN has no integer value to cast to, so it becomes zero.
  if (Value == 0.0f || std::isnan(Value)) return 0.0f;
  const double Scaled = static_cast<double>(Value * 1000.0f);
  // Casting a double that does not fit an int32 is undefined, so such values leave uncut. The cast
  // drops the fraction, which is why anything above -2147483649 still fits.
  if (!std::isfinite(Scaled) || Scaled >= 2147483648.0 || Scaled <= -2147483649.0) return Value;
  // 0.9999 scales to about 999.9, is cast to 999 and comes back as 0.999.
  return static_cast<float>(static_cast<int32>(Scaled)) * 0.001f;
}

}  // namespace

void UVfxSettings::RegisterFunctions(UClass& Class) {
  // BindSliders refers to the slider handlers by these names, so a rename has to be made in both
  // places.
  Class.AddMemberFunction("UpdateBloomInt", &UVfxSettings::UpdateBloomInt);
  Class.AddMemberFunction("UpdateExposureComp", &UVfxSettings::UpdateExposureComp);
  Class.AddMemberFunction("UpdateChromInt", &UVfxSettings::UpdateChromInt);
  Class.AddMemberFunction("UpdateLensInt", &UVfxSettings::UpdateLensInt);
  Class.AddMemberFunction("UpdateVignetteInt", &UVfxSettings::UpdateVignetteInt);
  Class.AddMemberFunction("UpdateAllPostProcessEnabled", &UVfxSettings::UpdateAllPostProcessEnabled);
  Class.AddMemberFunction("UpdateSlidersFromCamPpState", &UVfxSettings::UpdateSlidersFromCamPpState);
}

void UVfxSettings::BindWidgets() {
  Super::BindWidgets();
  // The names must match the widgets in the content's tree.
  BindWidget(BloomIntensitySlider, "BloomIntensitySlider");
  BindWidget(ExposureCompSlider, "ExposureCompSlider");
  BindWidget(ChromIntensitySlider, "ChromIntensitySlider");
  BindWidget(LensIntensitySlider, "LensIntensitySlider");
  BindWidget(VignetteIntensitySlider, "VignetteIntensitySlider");
}

void UVfxSettings::BindSliders(bool bBind) {
  // One table serves both binding and unbinding, so the two stay in step. Sliders that are null
  // are skipped.
  const std::pair<USliderToggle*, const char*> Sliders[] = {{BloomIntensitySlider, "UpdateBloomInt"},
                                                            {ExposureCompSlider, "UpdateExposureComp"},
                                                            {ChromIntensitySlider, "UpdateChromInt"},
                                                            {LensIntensitySlider, "UpdateLensInt"},
                                                            {VignetteIntensitySlider, "UpdateVignetteInt"}};
  for (const auto& [Slider, Handler] : Sliders)
    if (Slider) RebindDynamic(Slider->OnValueChanged, this, Handler, bBind);
}

// A content override of the activation event has to call this native body, or the sliders stay
// unbound.
void UVfxSettings::ConstructActiveSetting_Implementation() { BindSliders(true); }
void UVfxSettings::DestructActiveSetting_Implementation() { BindSliders(false); }

// Stores the value whether or not its override flag is set. The four handlers below work the same
// way.
void UVfxSettings::UpdateBloomInt(float NewBloomInt) {
  if (UCineCameraComponent* Camera = CurrentCamera.Get())
    Camera->PostProcessSettings.BloomIntensity = TruncateToThousandths(NewBloomInt);
}

void UVfxSettings::UpdateExposureComp(float NewExposureComp) {
  if (UCineCameraComponent* Camera = CurrentCamera.Get())
    Camera->PostProcessSettings.AutoExposureBias = TruncateToThousandths(NewExposureComp);
}

void UVfxSettings::UpdateChromInt(float NewChromInt) {
  if (UCineCameraComponent* Camera = CurrentCamera.Get())
    Camera->PostProcessSettings.SceneFringeIntensity = TruncateToThousandths(NewChromInt);
}

void UVfxSettings::UpdateLensInt(float NewLensInt) {
  if (UCineCameraComponent* Camera = CurrentCamera.Get())
    Camera->PostProcessSettings.LensFlareIntensity = TruncateToThousandths(NewLensInt);
}

void UVfxSettings::UpdateVignetteInt(float NewVignetteInt) {
  if (UCineCameraComponent* Camera = CurrentCamera.Get())
    Camera->PostProcessSettings.VignetteIntensity = TruncateToThousandths(NewVignetteInt);
}

// Switches whether the camera applies the five values, not the values themselves, so they survive
// being turned off and on again.
void UVfxSettings::UpdateAllPostProcessEnabled(bool bEnabledNew) {
  UCineCameraComponent* Camera = CurrentCamera.Get();
  if (!Camera) return;
  FPostProcessSettings& Settings = Camera->PostProcessSettings;
  Settings.bOverride_BloomIntensity = bEnabledNew;
  Settings.bOverride_AutoExposureBias = bEnabledNew;
  Settings.bOverride_SceneFringeIntensity = bEnabledNew;
  Settings.bOverride_LensFlareIntensity = bEnabledNew;
  Settings.bOverride_VignetteIntensity = bEnabledNew;
}

void UVfxSettings::UpdateSlidersFromCamPpState(UCineCameraComponent* CameraToUpdate) {
  // Null leaves the camera adopted earlier in place.
  if (!CameraToUpdate) return;
  // Adopted before the sliders are set: a slider that broadcasts while it is being set then writes
  // to this camera and not to the previous one.
  CurrentCamera = CameraToUpdate;
  const FPostProcessSettings& Settings = CameraToUpdate->PostProcessSettings;
  const std::pair<USliderToggle*, float> Sliders[] = {{BloomIntensitySlider, Settings.BloomIntensity},
                                                      {ExposureCompSlider, Settings.AutoExposureBias},
                                                      {ChromIntensitySlider, Settings.SceneFringeIntensity},
                                                      {LensIntensitySlider, Settings.LensFlareIntensity},
                                                      {VignetteIntensitySlider, Settings.VignetteIntensity}};
  for (const auto& [Slider, Value] : Sliders)
    if (Slider) Slider->SetSliderVal(Value);
}
