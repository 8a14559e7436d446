/*
 * Builds in code the widget trees of the material list, its rows, the material editor and the
 * colour chooser, and adds the behaviour for restoring a material and picking a colour. The
 * manager keeps the list and the editor as two pages of one switcher, and its restore handler
 * reads a material's values back from the subject's current colourway. The chooser passes on the
 * wheel's changes as they happen, then ends with a commit or a cancel and removes itself. Widget
 * names tie the building code to the lookups, so both must stay in step.
 */
#include "content/ui/LookdevWidgets.h"

#include "content/ui/ContentScreens.h"

#include <algorithm>

#include "engine/image/Material.h"
#include "engine/image/Texture.h"
#include "engine/widgets/CommonWidgets.h"
#include "engine/widgets/JoyColorWheel.h"
#include "engine/widgets/Panels.h"
#include "model/KelvoProceduralMeshComponent.h"
#include "model/SubjectActor.h"
#include "model/colorways/Colorway.h"
#include "model/colorways/MeshMaterialList.h"
#include "model/colorways/SectionMaterial.h"

KELVO_IMPLEMENT_CLASS(UWBP_MaterialEdit, "WBP_MaterialEdit_C", "/Game/UI/Materials/WBP_MaterialEdit")
KELVO_IMPLEMENT_CLASS(UWBP_ModelMatInst, "WBP_ModelMatInst_C", "/Game/UI/Materials/WBP_ModelMatInst")
KELVO_IMPLEMENT_CLASS(UWBP_MaterialManager, "WBP_MaterialManager_C", "/Game/UI/Materials/WBP_MaterialManager")
KELVO_IMPLEMENT_CLASS(UWBP_ColorChooser, "WBP_ColorChooser_C", "/Game/UI/WBP_ColorChooser")

// ---------------------------------------------------------------- material editor

namespace {

// The editor's layout: groups of rows, each child under the name the native
// panel binds.
struct FChild {
  const char* Name;
  // A function rather than a class pointer: StaticClass runs when the tree is built, not when the
  // table is initialised, which lets the table be constexpr.
  UClass* (*Class)();
};

UClass* Text() { return UTextBlock::StaticClass(); }
UClass* Button() { return UButton::StaticClass(); }
UClass* Image() { return UImage::StaticClass(); }
UClass* Spin() { return USpinBox::StaticClass(); }
UClass* Box() { return UHorizontalBox::StaticClass(); }
UClass* Column() { return UVerticalBox::StaticClass(); }
UClass* Space() { return UWidget::StaticClass(); }

// The order here is the order from top to bottom in the editor, since BuildWidgetTree adds the
// entries one by one to a vertical box. A new entry needs a name of its own, because widgets are
// looked up by name.
constexpr FChild EditorChildren[] = {
    {"MatNameText", Text},
    {"MaterialReset", Button},
    {"BaseColorName", Text},
    {"BaseColorParam", Column},
    {"BoxColorBase", Box},
    {"ColorPickBase", Button},
    {"BaseColorReset", Button},
    {"BoxMapBase", Box},
    {"MapButtonBase", Button},
    {"BaseMapReset", Button},
    {"MapImageColor", Image},
    {"MapNameTextColor", Text},
    {"Spacer1", Space},
    {"EmissiveName", Text},
    {"EmissiveParam", Column},
    {"BoxColorEmiss", Box},
    {"ColorPickEmiss", Button},
    {"EmissColorReset", Button},
    {"BoxMapEmiss", Box},
    {"MapButtonEmiss", Button},
    {"EmissMapReset", Button},
    {"MapImageEmiss", Image},
    {"MapNameTextEmiss", Text},
    {"Spacer2", Space},
    {"GgxName", Text},
    {"GgxParam", Column},
    {"ScaleBoxMetOrGloss", Box},
    {"MetallicText", Text},
    {"SpinMetOrGlossScale", Spin},
    {"MetOrGlossScaleReset", Button},
    {"ScaleBoxRough", Box},
    {"RoughnessText", Text},
    {"SpinRoughScale", Spin},
    {"RoughScaleReset", Button},
    {"MapNameTextMet", Text},
    {"BoxMapMet", Box},
    {"MapButtonMet", Button},
    {"MetMapReset", Button},
    {"MapImageMet", Image},
    {"Spacer3", Space},
    {"SpecName", Text},
    {"SpecParam", Column},
    {"BoxColorSpec", Box},
    {"ColorPickSpec", Button},
    {"SpecColorReset", Button},
    {"MapNameTextSpec", Text},
    {"BoxMapSpec", Box},
    {"MapButtonSpec", Button},
    {"SpecMapReset", Button},
    {"MapImageSpec", Image},
    {"Spacer4", Space},
    {"NormalName", Text},
    {"NormalParam", Column},
    {"ScaleBoxNormal", Box},
    {"SpinNormalScale", Spin},
    {"NormalScaleReset", Button},
    {"BoxMapNorm", Box},
    {"MapButtonNorm", Button},
    {"NormalMapReset", Button},
    {"MapImageNormal", Image},
    {"MapNameTextNormal", Text},
    {"Spacer5", Space},
    {"OccName", Text},
    {"OccParam", Column},
    {"ScaleBoxOcc", Box},
    {"OccScaleText", Text},
    {"SpinOccScale", Spin},
    {"OccScaleReset", Button},
    {"BoxMapOcc", Box},
    {"MapButtonOcc", Button},
    {"OccMapReset", Button},
    {"MapImageOcc", Image},
    {"MapNameTextOcc", Text},
    {"Spacer6", Space},
    {"OpacRefracParams", Column},
    {"OpacityName", Text},
    {"OpacityParam", Box},
    {"SpinOpacityCutoff", Spin},
    {"OpacityScaleReset", Button},
    {"RefractionParam", Box},
    {"SpinRefractionIndex", Spin},
    {"RefractionIndexReset", Button},
    {"Spacer7", Space},
    {"UvParam", Box},
    {"SpinTranslateX", Spin},
    {"SpinTranslateY", Spin},
    {"SpinRepeatY", Spin},
    {"SpinRepeatX", Spin},
    {"UvColorReset", Button},
};

}  // namespace

// Makes one widget per table entry, gives the buttons their content by the start of their names,
// then sets the ranges. The ranges come last because they look up spin boxes that the loop has to
// have made.
void UWBP_MaterialEdit::BuildWidgetTree() {
  auto* Root = ConstructWidget<UVerticalBox>("EditorRoot");
  SetRootWidget(Root);
  for (const FChild& Child : EditorChildren) {
    UWidget* Made = ConstructWidget<UWidget>(Child.Name, Child.Class());
    Root->AddChild(Made);
    // A colour button shows its colour in an image inside it, the others say what they do.
    auto* Button = Cast<UButton>(Made);
    const std::string_view Name(Child.Name);
    // The name's prefix decides the content: "ColorPickBase" gets an image named
    // "ColorPickBaseSwatch", "MapButtonBase" a text "Choose Map" named "MapButtonBaseLabel", and
    // another button, such as "BaseMapReset", the text "Reset". A button added to the table under
    // a new prefix would read "Reset" too.
    if (Button && Name.starts_with("ColorPick")) {
      Button->SetContent(ConstructWidget<UImage>(FName(FString(Child.Name) + "Swatch")));
    } else if (Button) {
      auto* Label = ConstructWidget<UTextBlock>(FName(FString(Child.Name) + "Label"));
      Label->SetText(FText::FromString(Name.starts_with("MapButton") ? "Choose Map" : "Reset"));
      Button->SetContent(Label);
    }
  }
  // The content's ranges for the factors it edits.
  for (const char* Name : {"SpinMetOrGlossScale", "SpinRoughScale", "SpinOccScale", "SpinOpacityCutoff"}) {
    // The cast's result is used without a null test, so these four names must stay in
    // EditorChildren as Spin entries. The other spin boxes, such as SpinNormalScale and
    // SpinRepeatX, get no range here.
    auto* Factor = Cast<USpinBox>(GetWidgetFromName(Name));
    Factor->SetMinValue(0.0f);
    Factor->SetMaxValue(1.0f);
  }
}

// ---------------------------------------------------------------- material list

void UWBP_ModelMatInst::BuildWidgetTree() {
  auto* Root = ConstructWidget<UHorizontalBox>("RowRoot");
  SetRootWidget(Root);
  Root->AddChild(ConstructWidget<UImage>("MatImage"));
  Root->AddChild(ConstructWidget<UTextBlock>("MatNameText"));
  auto* Reset = ConstructWidget<UButton>("MaterialReset");
  // AddChild returns the slot, whose Content is the button just added. Collapsed takes no room, so
  // the row closes up while its reset button is not shown.
  Root->AddChild(Reset)->Content->SetVisibility(ESlateVisibility::Collapsed);
  auto* ResetLabel = ConstructWidget<UTextBlock>("MaterialResetLabel");
  ResetLabel->SetText(FText::FromString("Reset"));
  Reset->SetContent(ResetLabel);
}

// Sets the row class to the one built above, so rows made from ModelMatInstClass have its widget
// tree.
UWBP_MaterialManager::UWBP_MaterialManager() { ModelMatInstClass = UWBP_ModelMatInst::StaticClass(); }

void UWBP_MaterialManager::RegisterFunctions(UClass& Class) {
  Class.AddMemberFunction(RestoreMaterialValuesEvent, &UWBP_MaterialManager::OnRestoreMaterialValues);
}

void UWBP_MaterialManager::BuildWidgetTree() {
  auto* Root = ConstructWidget<UVerticalBox>("ListRoot");
  SetRootWidget(Root);
  Root->AddChild(ConstructWidget<UTextBlock>("MaterialTitle"));
  auto* ResetAll = ConstructWidget<UButton>("MaterialResetGlobal");
  // Hidden, unlike the Collapsed of a row's button, keeps the room, so the list below does not
  // jump when the button appears.
  Root->AddChild(ResetAll)->Content->SetVisibility(ESlateVisibility::Hidden);
  auto* ResetAllLabel = ConstructWidget<UTextBlock>("MaterialResetGlobalLabel");
  ResetAllLabel->SetText(FText::FromString("Reset All"));
  ResetAll->SetContent(ResetAllLabel);
  // A switcher shows one child at a time, by index: the list is page 0 and the editor page 1.
  // Adding them in another order would swap the pages.
  auto* Switcher = ConstructWidget<UWidgetSwitcher>("MatSwitcher");
  Root->AddChild(Switcher);
  Switcher->AddChild(ConstructWidget<UVerticalBox>("MatBox"));
  Switcher->AddChild(ConstructWidget<UWBP_MaterialEdit>("MaterialEdit"));
}

// Looks for the mesh slot that uses exactly this material instance, then writes the values of the
// section with the same index. The first match ends the search, so an instance shared by several
// slots takes the values of the first one that has a section. With no match the material is left
// untouched.
void UWBP_MaterialManager::OnRestoreMaterialValues(UMaterialInstanceDynamic* Material) {
  auto* Subject = Cast<ASubjectActor>(GetCurrentSubject());
  const UColorway* Colorway = Subject ? Subject->GetCurrentColorway() : nullptr;
  // A colourway is only read from a subject, so this test also covers a missing subject before the
  // loop uses it.
  if (!Material || !Colorway) return;
  for (const UKelvoProceduralMeshComponent* Mesh : Subject->GetComponents<UKelvoProceduralMeshComponent>()) {
    // Lists belong to meshes by name, whatever the case: "Body" matches "body". Null entries are
    // passed over.
    const auto List = std::find_if(
        Colorway->MeshMaterialLists.begin(), Colorway->MeshMaterialLists.end(),
        [&](const UMeshMaterialList* L) { return L && kelvo::str::EqualsIgnoreCase(L->MeshName, Mesh->GetName()); });
    // A mesh the colourway has no list for is skipped; the material may still be on another one.
    if (List == Colorway->MeshMaterialLists.end()) continue;
    for (int32 Slot = 0; Slot < Mesh->GetNumMaterials(); ++Slot) {
      // Slot and section share an index, but a mesh can have more slots than its list has
      // sections. With 2 sections, slots 0 and 1 are compared and slot 2 is skipped before the
      // list is indexed.
      if (Mesh->GetMaterial(Slot) != Material || Slot >= static_cast<int32>((*List)->SectionMaterials.size())) continue;
      const USectionMaterial* Section = (*List)->SectionMaterials[static_cast<size_t>(Slot)];
      if (!Section) continue;
      // The parent's values, then the ones the section sets: the imported state.
      Material->ClearParameterValues();
      for (const auto& [Name, Value] : Section->OverriddenScalars) Material->SetScalarParameterValue(Name, Value);
      for (const auto& [Name, Value] : Section->OverriddenVectors) Material->SetVectorParameterValue(Name, Value);
      for (const auto& [Name, Value] : Section->OverriddenTextures) Material->SetTextureParameterValue(Name, Value);
      return;
    }
  }
}

// ---------------------------------------------------------------- colour chooser

void UWBP_ColorChooser::RegisterFunctions(UClass& Class) {
  // These strings are the ones NativeOnInitialized hands to AddDynamic, so each pair must match
  // exactly.
  Class.AddMemberFunction("OnWheelChanged", &UWBP_ColorChooser::OnWheelChanged);
  Class.AddMemberFunction("OnOkClicked", &UWBP_ColorChooser::OnOkClicked);
  Class.AddMemberFunction("OnCancelClicked", &UWBP_ColorChooser::OnCancelClicked);
}

void UWBP_ColorChooser::BuildWidgetTree() {
  auto* Root = ConstructWidget<UVerticalBox>("ChooserRoot");
  SetRootWidget(Root);
  Root->AddChild(ConstructWidget<UJoyColorWheel>("JoyColorWheel"));
  // The names are looked up again in NativeOnInitialized to bind the clicks, and they also choose
  // the caption: "OkButton" reads "OK", the other "Cancel".
  for (const char* Name : {"OkButton", "CancelButton"}) {
    auto* Button = ConstructWidget<UButton>(Name);
    Root->AddChild(Button);
    auto* Label = ConstructWidget<UTextBlock>(FName(FString(Name) + "Label"));
    Label->SetText(FText::FromString(std::string_view(Name) == "OkButton" ? "OK" : "Cancel"));
    Button->SetContent(Label);
  }
}

void UWBP_ColorChooser::NativeOnInitialized() {
  Super::NativeOnInitialized();
  if (JoyColorWheel) JoyColorWheel->OnColorChanged.AddDynamic(this, "OnWheelChanged");
  if (auto* Ok = Cast<UButton>(GetWidgetFromName("OkButton"))) Ok->OnClicked.AddDynamic(this, "OnOkClicked");
  if (auto* Cancel = Cast<UButton>(GetWidgetFromName("CancelButton")))
    Cancel->OnClicked.AddDynamic(this, "OnCancelClicked");
}

void UWBP_ColorChooser::OnOkClicked() {
  // Without a wheel the colour the chooser was opened with is committed. The broadcast comes
  // before the removal, so listeners are told while the chooser is still in place.
  OnColorCommitted.Broadcast(JoyColorWheel ? JoyColorWheel->GetCurrentColor() : InitialColor);
  RemoveFromParent();
}

void UWBP_ColorChooser::OnCancelClicked() {
  OnColorCancelled.Broadcast();
  RemoveFromParent();
}

// Null when the widget can't be created. The colour is stored before the chooser is handed back,
// because OnOkClicked falls back on it.
UObject* MakeContentColorChooser(APlayerController* Owner, const FLinearColor& Color) {
  auto* Chooser = CreateWidget<UWBP_ColorChooser>(Owner);
  if (!Chooser) return nullptr;
  Chooser->InitialColor = Color;
  return Chooser;
}

UObject* ABP_KelvoPC::OnNewColorPicker(const FLinearColor& Color) const {
  // The chooser belongs to this player; making it does not change the controller.
  return MakeContentColorChooser(const_cast<ABP_KelvoPC*>(this), Color);
}
