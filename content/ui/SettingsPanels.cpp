/*
 * Builds the settings widgets in code and connects them to the camera and the model they edit. The
 * pieces meet by name: BuildWidgetTree names the widgets, NativeOnInitialized finds them again and
 * binds their delegates to function names entered by RegisterFunctions, so a renamed one must
 * change in each place. ConstructActiveSetting_Implementation fills the controls from the present
 * state. The slider and the rotation panel hold up a flag while they write a value, so that their
 * change handlers do not take it for a user's edit.
 */
#include "content/ui/SettingsPanels.h"

#include <iterator>

#include "engine/framework/CineCameraComponent.h"
#include "engine/framework/PlayerController.h"
#include "engine/framework/SceneComponent.h"
#include "engine/framework/World.h"
#include "engine/widgets/CommonWidgets.h"
#include "engine/widgets/Panels.h"
#include "model/SubjectActor.h"
#include "model/placement/TurnOnBase.h"
#include "session/KelvoSubsystem.h"

KELVO_IMPLEMENT_CLASS(UWBP_SliderToggle, "WBP_SliderToggle_C", "/Game/UI/Panels/WBP_SliderToggle")
KELVO_IMPLEMENT_CLASS(UWBP_VfxSettings, "WBP_VfxSettings_C", "/Game/UI/Panels/WBP_VfxSettings")
KELVO_IMPLEMENT_CLASS(UWBP_ModelTransform, "WBP_ModelTransform_C", "/Game/UI/Panels/WBP_ModelTransform")

namespace {

UTextBlock* AddText(UPanelWidget& Panel, UTextBlock* Text, const char* Shown) {
  Text->SetText(FText::FromString(Shown));
  Panel.AddChild(Text);
  return Text;
}

// The post-process sliders: their bound names, captions and the content's ranges.
struct FSliderRow {
  const char* Name;
  const char* Caption;
  float Min, Max;
};
constexpr FSliderRow SliderRows[] = {
    {"BloomIntensitySlider", "Bloom", 0.0f, 8.0f},
    {"ExposureCompSlider", "Exposure", -5.0f, 5.0f},
    {"ChromIntensitySlider", "Chromatic aberration", 0.0f, 5.0f},
    {"LensIntensitySlider", "Lens flare", 0.0f, 4.0f},
    {"VignetteIntensitySlider", "Vignette", 0.0f, 1.0f},
};

// This order is shared by index: the captions, the angles read from the model and the FRotator
// arguments all follow pitch, yaw, roll. Reordering one means reordering the others.
constexpr const char* RotationSpins[] = {"PitchSpin", "YawSpin", "RollSpin"};

}  // namespace

// ---------------------------------------------------------------- slider

void UWBP_SliderToggle::RegisterFunctions(UClass& Class) {
  Class.AddMemberFunction(SetSliderValEvent, &UWBP_SliderToggle::OnSetSliderVal);
  Class.AddMemberFunction("OnSliderMoved", &UWBP_SliderToggle::OnSliderMoved);
}

void UWBP_SliderToggle::BuildWidgetTree() {
  auto* Row = ConstructWidget<UHorizontalBox>("SliderRow");
  SetRootWidget(Row);
  Row->AddChild(ConstructWidget<USlider>("Slider"));
  Row->AddChild(ConstructWidget<UTextBlock>("Caption"));
}

void UWBP_SliderToggle::NativeOnInitialized() {
  Super::NativeOnInitialized();
  if (USlider* Slider = GetSlider()) RebindDynamic(Slider->OnValueChanged, this, "OnSliderMoved");
}

USlider* UWBP_SliderToggle::GetSlider() const { return Cast<USlider>(GetWidgetFromName("Slider")); }

void UWBP_SliderToggle::SetCaption(const FString& Caption, float Min, float Max) {
  if (auto* Text = Cast<UTextBlock>(GetWidgetFromName("Caption"))) Text->SetText(FText::FromString(Caption));
  if (USlider* Slider = GetSlider()) Slider->MinValue = Min, Slider->MaxValue = Max;
}

void UWBP_SliderToggle::OnSetSliderVal(float NewVal) {
  USlider* Slider = GetSlider();
  if (!Slider) return;
  // A change signalled during SetValue reaches OnSliderMoved while the flag is up and stops there.
  // Without it, showing a stored value would be broadcast as if the user had moved the slider.
  bShowingValue = true;
  Slider->SetValue(NewVal);
  bShowingValue = false;
}

void UWBP_SliderToggle::OnSliderMoved(float NewVal) {
  if (!bShowingValue) OnValueChanged.Broadcast(NewVal);
}

// ---------------------------------------------------------------- post-process panel

void UWBP_VfxSettings::RegisterFunctions(UClass& Class) {
  Class.AddMemberFunction("OnEffectsToggled", &UWBP_VfxSettings::OnEffectsToggled);
}

void UWBP_VfxSettings::BuildWidgetTree() {
  auto* Column = ConstructWidget<UVerticalBox>("VfxRoot");
  SetRootWidget(Column);
  AddText(*Column, ConstructWidget<UTextBlock>("VfxTitle"), "Post Process");
  auto* Effects = ConstructWidget<UCheckBox>("EffectsOn");
  Effects->SetToolTipText(FText::FromString("Effects on"));
  Column->AddChild(Effects);
  for (const FSliderRow& Row : SliderRows) {
    auto* Slider = ConstructWidget<UWBP_SliderToggle>(Row.Name);
    Column->AddChild(Slider);
    // SetCaption looks up the row's inner widgets by name and skips those it does not find, so the
    // row's own tree must exist by now or the caption and range are silently lost.
    Slider->SetCaption(Row.Caption, Row.Min, Row.Max);
  }
}

void UWBP_VfxSettings::NativeOnInitialized() {
  Super::NativeOnInitialized();
  if (auto* Effects = Cast<UCheckBox>(GetWidgetFromName("EffectsOn")))
    RebindDynamic(Effects->OnCheckStateChanged, this, "OnEffectsToggled");
}

void UWBP_VfxSettings::ConstructActiveSetting_Implementation() {
  Super::ConstructActiveSetting_Implementation();
  const APlayerController* Player = GetOwningPlayer();
  const APawn* Pawn = Player ? Player->GetPawn() : nullptr;
  UCineCameraComponent* Camera = Pawn ? Pawn->FindComponentByClass<UCineCameraComponent>() : nullptr;
  // Without a player, a pawn or a cine camera on it, the controls keep what they last showed.
  if (!Camera) return;
  UpdateSlidersFromCamPpState(Camera);
  // The exposure bias override alone decides how the switch for all the effects is shown.
  if (auto* Effects = Cast<UCheckBox>(GetWidgetFromName("EffectsOn")))
    Effects->SetIsChecked(Camera->PostProcessSettings.bOverride_AutoExposureBias);
}

// ---------------------------------------------------------------- model transform panel

void UWBP_ModelTransform::RegisterFunctions(UClass& Class) {
  Class.AddMemberFunction("OnRotationChanged", &UWBP_ModelTransform::OnRotationChanged);
}

void UWBP_ModelTransform::BuildWidgetTree() {
  auto* Column = ConstructWidget<UVerticalBox>("TransformRoot");
  SetRootWidget(Column);
  AddText(*Column, ConstructWidget<UTextBlock>("TransformTitle"), "Model Rotation");
  const char* Captions[] = {"Pitch", "Yaw", "Roll"};
  for (size_t Index = 0; Index < std::size(RotationSpins); ++Index) {
    // "PitchSpin" gives the row "PitchSpinRow" and the caption "PitchSpinCaption"; the bare name
    // stays with the spin box, which the later lookups rely on.
    auto* Row = ConstructWidget<UHorizontalBox>(FName(FString(RotationSpins[Index]) + "Row"));
    Column->AddChild(Row);
    auto* Spin = ConstructWidget<USpinBox>(RotationSpins[Index]);
    Spin->SetMinValue(-720.0f);
    Spin->SetMaxValue(720.0f);
    Row->AddChild(Spin);
    AddText(*Row, ConstructWidget<UTextBlock>(FName(FString(RotationSpins[Index]) + "Caption")), Captions[Index]);
  }
}

void UWBP_ModelTransform::NativeOnInitialized() {
  Super::NativeOnInitialized();
  for (const char* Name : RotationSpins)
    if (auto* Spin = Cast<USpinBox>(GetWidgetFromName(Name)))
      RebindDynamic(Spin->OnValueChanged, this, "OnRotationChanged");
}

USceneComponent* UWBP_ModelTransform::ModelRoot() const {
  const UKelvoSubsystem* Hub = UKelvoSubsystem::Get(this);
  const AActor* Subject = Hub ? Hub->GetCurrentSubject() : nullptr;
  return Subject ? Subject->GetRootComponent() : nullptr;
}

void UWBP_ModelTransform::ConstructActiveSetting_Implementation() {
  Super::ConstructActiveSetting_Implementation();
  const USceneComponent* Root = ModelRoot();
  if (!Root) return;
  const FRotator& Now = Root->GetRelativeRotation();
  const double Angles[] = {Now.Pitch, Now.Yaw, Now.Roll};
  // The spin boxes are filled one at a time, and OnRotationChanged reads all of them. With the
  // boxes at 0 and the model at 10, 20, 30, a change signalled by the first box would turn the
  // model to 10, 0, 0 before the others were filled; the flag prevents that.
  bShowingRotation = true;
  for (size_t Index = 0; Index < std::size(RotationSpins); ++Index)
    if (auto* Spin = Cast<USpinBox>(GetWidgetFromName(RotationSpins[Index])))
      Spin->SetValue(static_cast<float>(Angles[Index]));
  bShowingRotation = false;
}

// One handler serves all the spin boxes, so the value passed in does not tell which angle it
// belongs to. It is ignored and the full rotation is read back from the boxes; a box that is not
// found counts as 0.
void UWBP_ModelTransform::OnRotationChanged(float Unused) {
  (void)Unused;
  if (bShowingRotation) return;
  float Angles[3] = {};
  for (size_t Index = 0; Index < std::size(RotationSpins); ++Index)
    if (const auto* Spin = Cast<USpinBox>(GetWidgetFromName(RotationSpins[Index]))) Angles[Index] = Spin->GetValue();
  // About the model's base, standing on the ground as an import is placed.
  const UKelvoSubsystem* Hub = UKelvoSubsystem::Get(this);
  if (AActor* Subject = Hub ? Hub->GetCurrentSubject() : nullptr)
    kelvo::placement::TurnOnBase(*Subject, FRotator(Angles[0], Angles[1], Angles[2]));
}
