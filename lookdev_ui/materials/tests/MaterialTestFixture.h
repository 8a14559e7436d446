#pragma once
// Widget trees, a subject and materials for the material editor and list
// tests, over a running engine with the hub.

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "engine/framework/Actor.h"
#include "engine/framework/GameplayStatics.h"
#include "engine/framework/World.h"
#include "engine/image/Material.h"
#include "engine/image/Texture.h"
#include "engine/widgets/CommonWidgets.h"
#include "engine/widgets/Panels.h"
#include "lookdev_ui/materials/MaterialEdit.h"
#include "lookdev_ui/materials/MaterialManager.h"
#include "lookdev_ui/materials/ModelMatInst.h"
#include "session/KelvoSubsystem.h"
#include "session/services/SubjectMaterials.h"
#include "session/services/TextureOpener.h"
#include "session/tests/KelvoTestEngine.h"

namespace kelvo::lookdev::test {

// The editor's children by name, as the content lays them out.
inline const std::vector<std::pair<const char*, UClass*>>& EditorChildren() {
  // Built once, on the first call, and then shared. The stored names are string literals, so the
  // raw pointers stay valid.
  static const std::vector<std::pair<const char*, UClass*>> Children = [] {
    std::vector<std::pair<const char*, UClass*>> C;
    auto Add = [&](std::initializer_list<const char*> Names, UClass* Class) {
      for (const char* Name : Names) C.emplace_back(Name, Class);
    };
    Add({"MatNameText", "MapNameTextColor", "MapNameTextEmiss", "MapNameTextMet", "MapNameTextSpec",
         "MapNameTextNormal", "MapNameTextOcc", "MetallicText", "RoughnessText"},
        UTextBlock::StaticClass());
    Add({"MaterialReset",   "ColorPickBase",   "BaseColorReset",   "MapButtonBase",     "BaseMapReset",
         "ColorPickEmiss",  "EmissColorReset", "MapButtonEmiss",   "EmissMapReset",     "MetOrGlossScaleReset",
         "RoughScaleReset", "MapButtonMet",    "MetMapReset",      "ColorPickSpec",     "SpecColorReset",
         "MapButtonSpec",   "SpecMapReset",    "NormalScaleReset", "MapButtonNorm",     "NormalMapReset",
         "OccScaleReset",   "MapButtonOcc",    "OccMapReset",      "OpacityScaleReset", "RefractionIndexReset",
         "UvColorReset"},
        UButton::StaticClass());
    Add({"MapImageColor", "MapImageEmiss", "MapImageMet", "MapImageSpec", "MapImageNormal", "MapImageOcc"},
        UImage::StaticClass());
    Add({"SpinMetOrGlossScale", "SpinRoughScale", "SpinNormalScale", "SpinOccScale", "SpinOpacityCutoff",
         "SpinRefractionIndex", "SpinTranslateX", "SpinTranslateY", "SpinRepeatY", "SpinRepeatX"},
        USpinBox::StaticClass());
    // These are created as bare UWidget objects, so they have no text, image or value for a test
    // to read.
    Add({"BaseColorParam",
         "BaseColorName",
         "BoxColorBase",
         "BoxMapBase",
         "EmissiveName",
         "EmissiveParam",
         "BoxColorEmiss",
         "BoxMapEmiss",
         "GgxName",
         "GgxParam",
         "ScaleBoxMetOrGloss",
         "ScaleBoxRough",
         "BoxMapMet",
         "SpecParam",
         "SpecName",
         "BoxColorSpec",
         "BoxMapSpec",
         "NormalName",
         "NormalParam",
         "ScaleBoxNormal",
         "BoxMapNorm",
         "OccName",
         "OccParam",
         "ScaleBoxOcc",
         "OccScaleText",
         "BoxMapOcc",
         "OpacRefracParams",
         "OpacityName",
         "OpacityParam",
         "RefractionParam",
         "UvParam",
         "Spacer1",
         "Spacer2",
         "Spacer3",
         "Spacer4",
         "Spacer5",
         "Spacer6",
         "Spacer7"},
        UWidget::StaticClass());
    return C;
  }();
  return Children;
}

class UTestMaterialEdit : public UMaterialEdit {
  KELVO_CLASS(UTestMaterialEdit, UMaterialEdit)
 public:
  // Names of children the tree leaves out (set before the widget is made).
  static std::vector<FName>& Omitted() {
    static std::vector<FName> Names;
    return Names;
  }
  using UMaterialEdit::OnMaterialReset;

 protected:
  void BuildWidgetTree() override {
    auto* Root = ConstructWidget<UVerticalBox>("Root");
    SetRootWidget(Root);
    for (const auto& [Name, Class] : EditorChildren()) {
      if (std::find(Omitted().begin(), Omitted().end(), FName(Name)) != Omitted().end()) continue;
      // The static type is UWidget, but the object is made from the class in the table. That is
      // what makes the cast to UButton below valid: the names starting with ColorPick are all
      // listed as buttons.
      auto* Child = ConstructWidget<UWidget>(Name, Class);
      Root->AddChild(Child);
      // rfind with position 0 tests for a prefix. ColorPickBase, for instance, gets an image named
      // ColorPickBaseSwatch as its content.
      if (FString(Name).rfind("ColorPick", 0) == 0)
        static_cast<UButton*>(Child)->SetContent(ConstructWidget<UImage>(FName(FString(Name) + "Swatch")));
    }
  }
};

// The smallest row that works: a name, a preview image and a reset button, which tests reach
// through the row's members of the same names.
class UTestModelMatInst : public UModelMatInst {
  KELVO_CLASS(UTestModelMatInst, UModelMatInst)
 protected:
  void BuildWidgetTree() override {
    auto* Root = ConstructWidget<UHorizontalBox>("Root");
    Root->AddChild(ConstructWidget<UTextBlock>("MatNameText"));
    Root->AddChild(ConstructWidget<UImage>("MatImage"));
    Root->AddChild(ConstructWidget<UButton>("MaterialReset"));
  }
};

class UTestMaterialManager : public UMaterialManager {
  KELVO_CLASS(UTestMaterialManager, UMaterialManager)
 public:
  // Listen events are recorded in order, so the last entry of Listening is the current state.
  // Restoring drops the overrides on the instance, which lets the parent's defaults show again; a
  // normal scale edited to 3 reads 1 afterwards.
  static void RegisterFunctions(UClass& Class) {
    Class.AddFunction<void(UObject*, bool)>(ListenMouseDownEventsEvent, [](UObject* Self, bool bListen) {
      static_cast<UTestMaterialManager*>(Self)->Listening.push_back(bListen);
    });
    // The content puts back the values the material had on import.
    Class.AddFunction<void(UObject*, UMaterialInstanceDynamic*)>(
        RestoreMaterialValuesEvent,
        [](UObject*, UMaterialInstanceDynamic* Material) { Material->ClearParameterValues(); });
  }
  // Has to be set before the first subject arrives, because the manager creates its rows from this
  // class.
  UTestMaterialManager() { ModelMatInstClass = UTestModelMatInst::StaticClass(); }
  std::vector<bool> Listening;

 protected:
  void BuildWidgetTree() override {
    auto* Root = ConstructWidget<UVerticalBox>("Root");
    Root->AddChild(ConstructWidget<UTextBlock>("MaterialTitle"));
    Root->AddChild(ConstructWidget<UButton>("MaterialResetGlobal"));
    auto* Switcher = ConstructWidget<UWidgetSwitcher>("MatSwitcher");
    Root->AddChild(Switcher);
    // The order matters: the list page becomes index 0 and the editor index 1, and tests check for
    // index 0 to see that the list is showing.
    Switcher->AddChild(ConstructWidget<UVerticalBox>("MatBox"));
    Switcher->AddChild(ConstructWidget<UTestMaterialEdit>("MaterialEdit"));
  }
};

// Reports whatever the public fields hold at the time of the call. Changing FileName or Slots
// reaches the manager only with the next SubjectChanged.
class AFakeSubject : public AActor, public ISubjectMaterials {
  KELVO_CLASS(AFakeSubject, AActor)
 public:
  AActor* GetSubjectActor() override { return this; }
  FString GetSubjectModelFileName() const override { return FileName; }
  std::vector<FSubjectMaterialSlot> GetSubjectMaterialSlots() const override { return Slots; }
  FString FileName;
  std::vector<FSubjectMaterialSlot> Slots;
};

class FFakeTextureOpener : public ITextureOpener {
 public:
  // Ignores the file name and returns Next, which is null until a test sets it; Calls tells how
  // often a texture was asked for.
  UTexture2D* OpenTexture(const FString& FileName) override {
    ++Calls;
    (void)FileName;
    return Next;
  }
  UTexture2D* Next = nullptr;
  int32 Calls = 0;
};

// Every parameter the editor knows, with a value of its own.
struct FMaterialSpec {
  // Selects GlossinessFactor in place of RoughnessFactor, so it has no effect when bGgx is false.
  bool bGlossiness = false;
  bool bUv = true;
  bool bGgx = true;
  bool bTextures = true;
};

class FMaterialTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The order counts: the hub, the world and the subject all come from the engine, so a failed
    // start has to end SetUp here.
    ASSERT_TRUE(Engine.Started()) << Engine.GetStartError();
    Hub = Engine.Hub();
    ASSERT_NE(Hub, nullptr);
    Hub->SetTextureOpener(Opener);
    Player = UGameplayStatics::GetPlayerController(Engine.GetWorld(), 0);
    Subject = Engine.GetWorld()->SpawnActor<AFakeSubject>();
    Subject->FileName = "/models/Chair.gltf";
  }
  void TearDown() override { UTestMaterialEdit::Omitted().clear(); }

  UTexture2D* MakeTexture(const char* Name) {
    return UTexture2D::CreateTransient(4, 4, EPixelFormat::PF_B8G8R8A8, Name);
  }

  // Puts the values on a new parent and returns an instance without overrides. An untouched
  // material therefore equals its imported state, and clearing the overrides always leads back to
  // it. Subject has to be spawned first, as it is passed on when the instance is created.
  UMaterialInstanceDynamic* MakeMaterial(const FMaterialSpec& Spec = {}, const char* Name = "Mat") {
    auto* Parent = NewObject<UMaterial>();
    FMaterialParameters& D = Parent->Defaults;
    if (Spec.bGgx) {
      D.Scalars.Add("MetallicFactor", 0.25f);
      D.Scalars.Add(Spec.bGlossiness ? "GlossinessFactor" : "RoughnessFactor", 0.5f);
    }
    D.Scalars.Add("NormalScale", 1.0f);
    D.Scalars.Add("OcclusionStrength", 0.75f);
    D.Scalars.Add("AlphaCutoff", 0.3f);
    D.Scalars.Add("IOR", 1.5f);
    D.Vectors.Add("BaseColor", FLinearColor(0.8f, 0.1f, 0.1f, 1));
    D.Vectors.Add("EmissiveColor", FLinearColor(0, 0, 0, 1));
    D.Vectors.Add("SpecularColor", FLinearColor(0.5f, 0.5f, 0.5f, 1));
    if (Spec.bUv) D.Vectors.Add("UVTransform", FLinearColor(0, 0, 1, 1));
    if (Spec.bTextures) {
      for (const char* Map : {"BaseColorMap", "EmissiveMap", "SpecularMap", "NormalMap", "OcclusionMap"})
        D.Textures.Add(Map, MakeTexture(Map));
      // Needs both bTextures and bGgx, unlike the five maps above, which depend on bTextures
      // alone.
      if (Spec.bGgx) D.Textures.Add("MetallicRoughnessMap", MakeTexture("MetallicRoughnessMap"));
    }
    return UMaterialInstanceDynamic::Create(Parent, Subject, Name);
  }

  // Declared first, so it is constructed before the other members and destroyed after them. Hub,
  // Player and Subject are plain pointers obtained from it and are not owned here.
  kelvo::test::FKelvoTestEngine Engine;
  UKelvoSubsystem* Hub = nullptr;
  APlayerController* Player = nullptr;
  AFakeSubject* Subject = nullptr;
  // Shared with the hub, so a test can still set Next or read Calls after SetUp has handed it
  // over.
  std::shared_ptr<FFakeTextureOpener> Opener = std::make_shared<FFakeTextureOpener>();
};

}  // namespace kelvo::lookdev::test
