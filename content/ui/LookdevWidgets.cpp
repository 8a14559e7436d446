/*
 * Builds the material panel's widgets in code: an editor with rows for the material's parameters,
 * the list rows with their reset buttons, the manager that holds list and editor in one switcher,
 * and the colour chooser. The editor's tree is put together through a small layout helper that
 * names each widget as it makes it, and later code finds widgets by those names, so the strings
 * are the contract between the parts. Resetting a material goes back to the values kept in the
 * subject's current colorway. The chooser reports the picked colour or a cancel through its events
 * and then takes itself off the screen.
 */
#include "content/ui/LookdevWidgets.h"

#include "content/ui/ContentScreens.h"

#include <algorithm>
#include <functional>
#include <string_view>
#include <utility>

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

// The editor's layout: a title line, then one group per kind of parameter,
// each row a labelled line (its label, its controls), under the names the
// native panel binds. Labels are padded so the controls line up in the
// window's fixed-width font.
constexpr size_t LabelWidth = 15;

// Fills a label with blanks up to 15 columns: "Metallic" has 8 letters and gets 7, "Emissive
// colour" has 15 and gets none. The size test also keeps the unsigned subtraction from wrapping
// round for a longer label, which is returned whole.
FString Padded(std::string_view Label) {
  FString Text(Label);
  if (Text.size() < LabelWidth) Text.append(LabelWidth - Text.size(), ' ');
  return Text;
}

class FEditorLayout {
 public:
  // Make constructs a child of the widget's tree.
  explicit FEditorLayout(std::function<UWidget*(FName, UClass*)> InMake) : Make(std::move(InMake)) {}

  // The class passed to Make decides what is built, and the cast only restores its type. The
  // helpers below use the result without a test, so Make has to return a widget of class T.
  template <class T>
  T* New(const FString& Name) {
    return Cast<T>(Make(FName(Name), T::StaticClass()));
  }
  template <class T>
  T* Add(UPanelWidget& Parent, const FString& Name) {
    auto* Made = New<T>(Name);
    Parent.AddChild(Made);
    return Made;
  }
  UTextBlock* Text(UPanelWidget& Parent, const FString& Name, std::string_view Shown) {
    auto* Made = Add<UTextBlock>(Parent, Name);
    Made->SetText(FText::FromString(FString(Shown)));
    return Made;
  }
  UButton* Button(UPanelWidget& Parent, const char* Name, const char* Shown) {
    auto* Made = Add<UButton>(Parent, Name);
    auto* Label = New<UTextBlock>(FString(Name) + "Label");
    Label->SetText(FText::FromString(Shown));
    Made->SetContent(Label);
    return Made;
  }
  // A row: its label (under LabelName when the native panel binds it), then its controls.
  UHorizontalBox* Row(UPanelWidget& Parent, const char* Name, std::string_view Label, const char* LabelName = nullptr) {
    auto* Made = Add<UHorizontalBox>(Parent, Name);
    const FString Unbound = FString(Name) + "Label";
    Text(*Made, LabelName ? FString(LabelName) : Unbound, Padded(Label));
    return Made;
  }
  void ColorRow(UPanelWidget& Parent, const char* Box, std::string_view Label, const char* Pick, const char* Reset) {
    UHorizontalBox* Line = Row(Parent, Box, Label);
    auto* Swatch = Add<UButton>(*Line, Pick);
    Swatch->SetContent(New<UImage>(FString(Pick) + "Swatch"));
    Button(*Line, Reset, "Reset");
  }
  // A map's row, the map's name on a line of its own under its controls so the panel stays narrow.
  void MapRow(UPanelWidget& Parent, const char* Box, std::string_view Label, const char* Image, const char* MapButton,
              const char* Reset, const char* Name) {
    auto* Lines = Add<UVerticalBox>(Parent, Box);
    UHorizontalBox* Line = Row(*Lines, (FString(Box) + "Controls").c_str(), Label);
    Add<UImage>(*Line, Image)->SetDesiredSizeOverride(FVector2D(20, 20));
    Button(*Line, MapButton, "Choose Map");
    Button(*Line, Reset, "Reset");
    // The empty label is padded to 15 blanks, which indents the map's name so it starts under the
    // controls and not under the label.
    UHorizontalBox* Named = Row(*Lines, (FString(Box) + "Named").c_str(), "");
    Text(*Named, Name, "");
  }
  void ScaleRow(UPanelWidget& Parent, const char* Box, std::string_view Label, const char* LabelName, const char* Spin,
                const char* Reset) {
    UHorizontalBox* Line = Row(Parent, Box, Label, LabelName);
    Add<USpinBox>(*Line, Spin);
    Button(*Line, Reset, "Reset");
  }
  // A group: its title and panel; the spacer after it is added by the caller.
  UVerticalBox* Group(UPanelWidget& Parent, const char* Title, const char* Panel) {
    // The rows name their parameters; the group's title is a thin gap that goes with the group.
    Add<UWidget>(Parent, Title);
    return Add<UVerticalBox>(Parent, Panel);
  }

 private:
  std::function<UWidget*(FName, UClass*)> Make;
};

}  // namespace

void UWBP_MaterialEdit::BuildWidgetTree() {
  auto* Root = ConstructWidget<UVerticalBox>("EditorRoot");
  SetRootWidget(Root);
  FEditorLayout L([this](FName Name, UClass* Class) { return ConstructWidget<UWidget>(std::move(Name), Class); });
  // The material's name at the top, its reset-all beside it.
  auto* Header = L.Add<UHorizontalBox>(*Root, "EditorHeader");
  L.Text(*Header, "MatNameText", "");
  L.Button(*Header, "MaterialReset", "Reset All");

  UVerticalBox* Base = L.Group(*Root, "BaseColorName", "BaseColorParam");
  L.ColorRow(*Base, "BoxColorBase", "Base colour", "ColorPickBase", "BaseColorReset");
  L.MapRow(*Base, "BoxMapBase", "Base colour map", "MapImageColor", "MapButtonBase", "BaseMapReset",
           "MapNameTextColor");
  // A spacer is a child of the root and not of its group, so a group that is hidden needs its
  // spacer hidden separately.
  L.Add<UWidget>(*Root, "Spacer1");

  UVerticalBox* Emissive = L.Group(*Root, "EmissiveName", "EmissiveParam");
  L.ColorRow(*Emissive, "BoxColorEmiss", "Emissive colour", "ColorPickEmiss", "EmissColorReset");
  L.MapRow(*Emissive, "BoxMapEmiss", "Emissive map", "MapImageEmiss", "MapButtonEmiss", "EmissMapReset",
           "MapNameTextEmiss");
  L.Add<UWidget>(*Root, "Spacer2");

  UVerticalBox* Ggx = L.Group(*Root, "GgxName", "GgxParam");
  L.ScaleRow(*Ggx, "ScaleBoxMetOrGloss", "Metallic", "MetallicText", "SpinMetOrGlossScale", "MetOrGlossScaleReset");
  // The native panel names this row Roughness or Glossiness, as the material
  // has it; blanks after the name keep the controls in line.
  {
    auto* Line = L.Add<UHorizontalBox>(*Ggx, "ScaleBoxRough");
    L.Text(*Line, "RoughnessText", "Roughness");
    // The pad is 15 - 10 = 5 blanks, counted for the ten letters of Glossiness, the longer of the
    // two names. It is a block of its own so that it stays when the name's text is replaced.
    // LabelWidth must not drop below 10, as the subtraction is unsigned.
    L.Text(*Line, "RoughnessPad", FString(LabelWidth - 10, ' '));
    L.Add<USpinBox>(*Line, "SpinRoughScale");
    L.Button(*Line, "RoughScaleReset", "Reset");
  }
  L.MapRow(*Ggx, "BoxMapMet", "Metal/rough map", "MapImageMet", "MapButtonMet", "MetMapReset", "MapNameTextMet");
  L.Add<UWidget>(*Root, "Spacer3");

  UVerticalBox* Spec = L.Group(*Root, "SpecName", "SpecParam");
  L.ColorRow(*Spec, "BoxColorSpec", "Specular colour", "ColorPickSpec", "SpecColorReset");
  L.MapRow(*Spec, "BoxMapSpec", "Specular map", "MapImageSpec", "MapButtonSpec", "SpecMapReset", "MapNameTextSpec");
  L.Add<UWidget>(*Root, "Spacer4");

  UVerticalBox* Normal = L.Group(*Root, "NormalName", "NormalParam");
  L.ScaleRow(*Normal, "ScaleBoxNormal", "Normal scale", nullptr, "SpinNormalScale", "NormalScaleReset");
  L.MapRow(*Normal, "BoxMapNorm", "Normal map", "MapImageNormal", "MapButtonNorm", "NormalMapReset",
           "MapNameTextNormal");
  L.Add<UWidget>(*Root, "Spacer5");

  UVerticalBox* Occ = L.Group(*Root, "OccName", "OccParam");
  L.ScaleRow(*Occ, "ScaleBoxOcc", "Occlusion", "OccScaleText", "SpinOccScale", "OccScaleReset");
  L.MapRow(*Occ, "BoxMapOcc", "Occlusion map", "MapImageOcc", "MapButtonOcc", "OccMapReset", "MapNameTextOcc");
  L.Add<UWidget>(*Root, "Spacer6");

  auto* Opacity = L.Add<UVerticalBox>(*Root, "OpacRefracParams");
  L.Add<UWidget>(*Opacity, "OpacityName");
  L.ScaleRow(*Opacity, "OpacityParam", "Alpha cutoff", nullptr, "SpinOpacityCutoff", "OpacityScaleReset");
  L.ScaleRow(*Opacity, "RefractionParam", "Refraction IOR", nullptr, "SpinRefractionIndex", "RefractionIndexReset");
  L.Add<UWidget>(*Root, "Spacer7");

  // The UV transform is one row widget holding a line per number.
  auto* Uv = L.Add<UVerticalBox>(*Root, "UvParam");
  const std::pair<const char*, const char*> UvLines[] = {{"UV offset X", "SpinTranslateX"},
                                                         {"UV offset Y", "SpinTranslateY"},
                                                         {"UV repeat X", "SpinRepeatX"},
                                                         {"UV repeat Y", "SpinRepeatY"}};
  // Ends on the final line, "UV repeat Y", where the single Reset button goes after the loop. The
  // array must not be empty, since Last is dereferenced without a test.
  UHorizontalBox* Last = nullptr;
  for (const auto& [Label, Spin] : UvLines) {
    Last = L.Row(*Uv, (FString(Spin) + "Line").c_str(), Label);
    L.Add<USpinBox>(*Last, Spin);
  }
  L.Button(*Last, "UvColorReset", "Reset");

  // The content's ranges for the factors it edits.
  for (const char* Name : {"SpinMetOrGlossScale", "SpinRoughScale", "SpinOccScale", "SpinOpacityCutoff"}) {
    // The spin boxes must already be in the tree, so this loop comes after the rows. The names
    // repeat the ones given above and the result is used without a test, so a renamed spin box has
    // to be renamed here as well. Normal scale, refraction index and the UV numbers get no limits
    // in this function.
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
  // AddChild returns the slot, whose Content is the button just added. Collapsed takes the button
  // out of the layout, so the row closes up until something shows it.
  Root->AddChild(Reset)->Content->SetVisibility(ESlateVisibility::Collapsed);
  auto* ResetLabel = ConstructWidget<UTextBlock>("MaterialResetLabel");
  ResetLabel->SetText(FText::FromString("Reset"));
  Reset->SetContent(ResetLabel);
}

UWBP_MaterialManager::UWBP_MaterialManager() { ModelMatInstClass = UWBP_ModelMatInst::StaticClass(); }

void UWBP_MaterialManager::RegisterFunctions(UClass& Class) {
  Class.AddMemberFunction(RestoreMaterialValuesEvent, &UWBP_MaterialManager::OnRestoreMaterialValues);
}

void UWBP_MaterialManager::BuildWidgetTree() {
  auto* Root = ConstructWidget<UVerticalBox>("ListRoot");
  SetRootWidget(Root);
  Root->AddChild(ConstructWidget<UTextBlock>("MaterialTitle"));
  auto* ResetAll = ConstructWidget<UButton>("MaterialResetGlobal");
  // Hidden keeps the button's space, unlike Collapsed on the rows' buttons, so the list below does
  // not jump when it appears.
  Root->AddChild(ResetAll)->Content->SetVisibility(ESlateVisibility::Hidden);
  auto* ResetAllLabel = ConstructWidget<UTextBlock>("MaterialResetGlobalLabel");
  ResetAllLabel->SetText(FText::FromString("Reset All"));
  ResetAll->SetContent(ResetAllLabel);
  auto* Switcher = ConstructWidget<UWidgetSwitcher>("MatSwitcher");
  Root->AddChild(Switcher);
  // The order fixes the indices: the list is 0, which a switcher shows at first, and the editor is
  // 1.
  Switcher->AddChild(ConstructWidget<UVerticalBox>("MatBox"));
  Switcher->AddChild(ConstructWidget<UWBP_MaterialEdit>("MaterialEdit"));
}

// Finds where the material sits by searching the subject's meshes slot by slot, then rebuilds its
// parameters from the matching section of the current colorway. It stops at the first slot that
// yields a section; when none does, the material keeps its present values.
void UWBP_MaterialManager::OnRestoreMaterialValues(UMaterialInstanceDynamic* Material) {
  auto* Subject = Cast<ASubjectActor>(GetCurrentSubject());
  const UColorway* Colorway = Subject ? Subject->GetCurrentColorway() : nullptr;
  // A null material has to be turned away here, or it would equal an unfilled slot in the
  // comparison below.
  if (!Material || !Colorway) return;
  for (const UKelvoProceduralMeshComponent* Mesh : Subject->GetComponents<UKelvoProceduralMeshComponent>()) {
    // Mesh and list are paired by name without regard to case, so "Body" matches "BODY". Null
    // entries are stepped over, and the first of several equal names wins.
    const auto List = std::find_if(
        Colorway->MeshMaterialLists.begin(), Colorway->MeshMaterialLists.end(),
        [&](const UMeshMaterialList* L) { return L && kelvo::str::EqualsIgnoreCase(L->MeshName, Mesh->GetName()); });
    if (List == Colorway->MeshMaterialLists.end()) continue;
    for (int32 Slot = 0; Slot < Mesh->GetNumMaterials(); ++Slot) {
      // A slot number doubles as the index into the section list, which may be shorter than the
      // mesh's slots: with 3 slots and 2 sections, slot 2 is skipped before the index is used.
      if (Mesh->GetMaterial(Slot) != Material || Slot >= static_cast<int32>((*List)->SectionMaterials.size())) continue;
      const USectionMaterial* Section = (*List)->SectionMaterials[static_cast<size_t>(Slot)];
      if (!Section) continue;
      // The parent's values, then the ones the section sets: the imported state.
      Material->ClearParameterValues();
      // The sets have to follow the clear, which would otherwise wipe them; a parameter the user
      // changed but the section does not set is left at the parent's value.
      for (const auto& [Name, Value] : Section->OverriddenScalars) Material->SetScalarParameterValue(Name, Value);
      for (const auto& [Name, Value] : Section->OverriddenVectors) Material->SetVectorParameterValue(Name, Value);
      for (const auto& [Name, Value] : Section->OverriddenTextures) Material->SetTextureParameterValue(Name, Value);
      return;
    }
  }
}

// ---------------------------------------------------------------- colour chooser

void UWBP_ColorChooser::RegisterFunctions(UClass& Class) {
  Class.AddMemberFunction("OnWheelChanged", &UWBP_ColorChooser::OnWheelChanged);
  Class.AddMemberFunction("OnOkClicked", &UWBP_ColorChooser::OnOkClicked);
  Class.AddMemberFunction("OnCancelClicked", &UWBP_ColorChooser::OnCancelClicked);
}

void UWBP_ColorChooser::BuildWidgetTree() {
  auto* Root = ConstructWidget<UVerticalBox>("ChooserRoot");
  SetRootWidget(Root);
  Root->AddChild(ConstructWidget<UJoyColorWheel>("JoyColorWheel"));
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

// Without a wheel the colour the chooser was opened with is committed, so listeners get a colour
// in either case. The event goes out before the widget leaves its parent, so listeners run while
// the chooser is still in place.
void UWBP_ColorChooser::OnOkClicked() {
  OnColorCommitted.Broadcast(JoyColorWheel ? JoyColorWheel->GetCurrentColor() : InitialColor);
  RemoveFromParent();
}

// Sends no colour, so a listener that has been following the wheel must put the old colour back
// itself.
void UWBP_ColorChooser::OnCancelClicked() {
  OnColorCancelled.Broadcast();
  RemoveFromParent();
}

// Returns null when no widget could be created. InitialColor is assigned after CreateWidget
// returns, so code that runs during creation cannot read the requested colour yet.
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
