/*
 * Tests activation of settings panels, digit truncation, the post-process sliders and the exact
 * rotation setter. Stub widgets take the place of content: one counts its activation events, one
 * remembers the value it was told to show, and one builds the five named sliders. The slider tests
 * broadcast OnValueChanged by hand and then read the camera's settings, which covers the binding,
 * the handler and the truncation in one pass.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/framework/CineCameraComponent.h"
#include "engine/framework/SceneComponent.h"
#include "engine/widgets/Panels.h"
#include "lookdev_ui/panels/ModelTransform.h"
#include "lookdev_ui/panels/SliderToggle.h"
#include "lookdev_ui/panels/VfxSettings.h"

namespace {

// A content panel that counts its activation events and calls the native bodies.
class UCountingPanel : public USettingsBase {
  KELVO_CLASS(UCountingPanel, USettingsBase)
 public:
  int32 Constructed = 0;
  int32 Destructed = 0;
  // Starts as true, so the later check for false passes only if the event has run.
  bool bActiveDuringConstruct = true;

 protected:
  void ConstructActiveSetting_Implementation() override {
    ++Constructed;
    // ConstructSetting raises the flag after the event, so this records false.
    bActiveDuringConstruct = GetIsActiveSetting();
  }
  void DestructActiveSetting_Implementation() override { ++Destructed; }
};
KELVO_IMPLEMENT_CLASS(UCountingPanel, "CountingPanel", "/Script/LookdevTests")

class USliderStub : public USliderToggle {
  KELVO_CLASS(USliderStub, USliderToggle)
 public:
  static void RegisterFunctions(UClass& Class) {
    // Takes the place of the content's SetSliderVal and stores the value instead of drawing it.
    Class.AddFunction<void(UObject*, float)>(
        SetSliderValEvent, [](UObject* Self, float V) { static_cast<USliderStub*>(Self)->Shown = V; });
  }
  // Differs from the value the test shows, so a slider that was not updated stands out.
  float Shown = -1.0f;
};
KELVO_IMPLEMENT_CLASS(USliderStub, "SliderStub", "/Script/LookdevTests")

class UVfxStub : public UVfxSettings {
  KELVO_CLASS(UVfxStub, UVfxSettings)
 protected:
  void BuildWidgetTree() override {
    // The names match those in UVfxSettings::BindWidgets, and each slider is a USliderStub, which
    // the cast in the test relies on.
    auto* Box = ConstructWidget<UVerticalBox>("Box");
    for (const char* Name : {"BloomIntensitySlider", "ExposureCompSlider", "ChromIntensitySlider",
                             "LensIntensitySlider", "VignetteIntensitySlider"})
      Box->AddChild(ConstructWidget<USliderStub>(Name));
  }
};
KELVO_IMPLEMENT_CLASS(UVfxStub, "VfxStub", "/Script/LookdevTests")

TEST(SettingsBaseTest, ActivatesAndDeactivatesOncePerCall) {
  auto* Panel = CreateWidget<UCountingPanel>(nullptr);
  // Deactivating a panel that was not active must run no event.
  Panel->DestructSetting();
  EXPECT_EQ(Panel->Destructed, 0);
  Panel->ConstructSetting();
  Panel->ConstructSetting();
  EXPECT_EQ(Panel->Constructed, 1);
  EXPECT_FALSE(Panel->bActiveDuringConstruct);
  EXPECT_TRUE(Panel->GetIsActiveSetting());
  Panel->DestructSetting();
  Panel->DestructSetting();
  EXPECT_EQ(Panel->Destructed, 1);
  EXPECT_FALSE(Panel->GetIsActiveSetting());
  Panel->MarkAsGarbage();
}

TEST(SettingsBaseTest, LeavingTheScreenDeactivatesAnActivePanel) {
  auto* Box = NewObject<UVerticalBox>();
  auto* Panel = CreateWidget<UCountingPanel>(nullptr);
  Box->AddChild(Panel);
  Panel->ConstructSetting();
  // Leaving the parent leads to NativeDestruct, which deactivates the panel without a call to
  // DestructSetting here.
  Panel->RemoveFromParent();
  EXPECT_EQ(Panel->Destructed, 1);
  EXPECT_FALSE(Panel->GetIsActiveSetting());
  Box->MarkAsGarbage();
  Panel->MarkAsGarbage();
}

TEST(SliderToggleTest, TrncDgtsCutsTowardZero) {
  constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float Inf = std::numeric_limits<float>::infinity();
  // Turning -2.5 into -2 rules out rounding down, and 0.9999 into 0.999 rules out rounding to
  // nearest. With -1 digits the scale is 0.1, so 123.4 becomes 12 and then 120. With 400 digits
  // the power of ten overflows to infinity, so 5 comes back unchanged.
  const struct {
    float In;
    int32 Digits;
    float Out;
  } Cases[] = {
      {3.14159f, 2, 3.14f},
      {-2.5f, 0, -2.0f},
      {123.4f, -1, 120.0f},
      {0.0f, 5, 0.0f},
      {NaN, 2, 0.0f},
      {-1.2349f, 3, -1.234f},
      {0.9999f, 3, 0.999f},
      // Beyond the int32 range nothing is cut off.
      {1e30f, 3, 1e30f},
      {-1e30f, 0, -1e30f},
      {Inf, 2, Inf},
      {5.0f, 400, 5.0f},
  };
  for (const auto& Case : Cases) {
    // Compared with a small tolerance, as dividing back need not give the exact decimal. The
    // message names the failing input.
    EXPECT_FLOAT_EQ(USliderToggle::TrncDgts(Case.In, Case.Digits), Case.Out) << Case.In << " " << Case.Digits;
  }
}

struct VfxTest : ::testing::Test {
  void SetUp() override {
    Panel = CreateWidget<UVfxStub>(nullptr);
    // The panel does not know this camera until a test hands it to UpdateSlidersFromCamPpState.
    Camera = NewObject<UCineCameraComponent>();
  }
  void TearDown() override {
    Panel->MarkAsGarbage();
    Camera->MarkAsGarbage();
  }
  UVfxStub* Panel = nullptr;
  UCineCameraComponent* Camera = nullptr;
};

TEST_F(VfxTest, SlidersWriteTruncatedValuesOnlyWhileActiveAndWithACamera) {
  ASSERT_NE(Panel->BloomIntensitySlider, nullptr);
  Panel->ConstructSetting();
  // The slider is bound by now, but the handler finds no camera, so the setting keeps its default
  // of 0.675.
  Panel->BloomIntensitySlider->OnValueChanged.Broadcast(2.0f);
  EXPECT_FLOAT_EQ(Camera->PostProcessSettings.BloomIntensity, 0.675f) << "no camera adopted yet";

  // Set before the camera is adopted, to check the direction from camera to slider.
  Camera->PostProcessSettings.VignetteIntensity = 0.25f;
  Panel->UpdateSlidersFromCamPpState(Camera);
  EXPECT_FLOAT_EQ(static_cast<USliderStub*>(Panel->VignetteIntensitySlider)->Shown, 0.25f);
  Panel->ConstructSetting();  // already active: bound once
  // Pairs each slider with the one field it must write, so a handler bound to the wrong slider
  // fails the check.
  struct {
    USliderToggle* Slider;
    float FPostProcessSettings::*Value;
  } Rows[] = {{Panel->BloomIntensitySlider, &FPostProcessSettings::BloomIntensity},
              {Panel->ExposureCompSlider, &FPostProcessSettings::AutoExposureBias},
              {Panel->ChromIntensitySlider, &FPostProcessSettings::SceneFringeIntensity},
              {Panel->LensIntensitySlider, &FPostProcessSettings::LensFlareIntensity},
              {Panel->VignetteIntensitySlider, &FPostProcessSettings::VignetteIntensity}};
  for (const auto& Row : Rows) {
    // Scaled, this is about 999.9; cutting gives 0.999, where rounding would give 1.
    Row.Slider->OnValueChanged.Broadcast(0.9999f);
    EXPECT_FLOAT_EQ(Camera->PostProcessSettings.*Row.Value, 0.999f);
  }
  Panel->DestructSetting();
  Panel->BloomIntensitySlider->OnValueChanged.Broadcast(0.5f);
  EXPECT_FLOAT_EQ(Camera->PostProcessSettings.BloomIntensity, 0.999f) << "unbound when inactive";
}

TEST_F(VfxTest, EnablingSwitchesTheFiveOverridesOnly) {
  Panel->UpdateAllPostProcessEnabled(true);
  EXPECT_FALSE(Camera->PostProcessSettings.bOverride_BloomIntensity) << "no camera yet";
  Panel->UpdateSlidersFromCamPpState(Camera);
  Panel->UpdateAllPostProcessEnabled(true);
  // A reference, so the later switch to false is visible through it too.
  const FPostProcessSettings& S = Camera->PostProcessSettings;
  EXPECT_TRUE(S.bOverride_BloomIntensity && S.bOverride_AutoExposureBias && S.bOverride_SceneFringeIntensity &&
              S.bOverride_LensFlareIntensity && S.bOverride_VignetteIntensity);
  Panel->UpdateAllPostProcessEnabled(false);
  EXPECT_FALSE(S.bOverride_BloomIntensity || S.bOverride_VignetteIntensity);
  // The value is still the default, as switching touches only the flags.
  EXPECT_FLOAT_EQ(S.BloomIntensity, 0.675f);
  // Null is ignored and does not release the adopted camera.
  Panel->UpdateSlidersFromCamPpState(nullptr);
  EXPECT_EQ(Panel->GetCurrentCamera(), Camera);
  // Marking and then collecting destroys the camera. The panel's weak pointer does not keep it
  // alive and reads null afterwards.
  Camera->MarkAsGarbage();
  CollectGarbage();
  EXPECT_EQ(Panel->GetCurrentCamera(), nullptr) << "a camera that went away is not kept";
  // Must return quietly, with no camera left to write to.
  Panel->UpdateBloomInt(1.0f);
  // TearDown marks Camera as garbage, so it needs a live object again.
  Camera = NewObject<UCineCameraComponent>();
}

TEST(ModelTransformTest, KeepsTheRotationExactly) {
  auto* Panel = CreateWidget<UModelTransform>(nullptr);
  auto* Component = NewObject<USceneComponent>();
  // A null component must simply be ignored.
  Panel->SetCompRelativeRotationExact(nullptr, FRotator(0, 0, 0));
  // 270 and -400 lie beyond ±180; wrapping would turn them into -90 and -40.
  Panel->SetCompRelativeRotationExact(Component, FRotator(10, 270, -400));
  EXPECT_EQ(Component->GetRelativeRotation(), FRotator(10, 270, -400));
  Panel->MarkAsGarbage();
  Component->MarkAsGarbage();
}

}  // namespace
