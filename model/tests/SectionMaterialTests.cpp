/*
 * Checks how one section of a colourway gets its material: a dynamic instance on top of a library
 * material, with the section's own overrides applied to it. The fixture duplicates the embedded
 * colourway, applies it and keeps its first section as Seat, which dresses slot 0 of Body. Tests
 * change Seat and then look at the instance, the mesh slot, the announcements from its delegate
 * and the number of saves. Both counters are emptied when read, so each check covers only what
 * happened since the last one, and a skipped read spills into the next. Loading and saving run
 * through a serializer on small JSON texts.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/core/FileHelper.h"
#include "engine/image/Material.h"
#include "engine/image/Texture.h"
#include "engine/object/WeakObjectPtr.h"
#include "model/colorways/MeshMaterialList.h"
#include "model/colorways/SectionMaterial.h"
#include "model/tests/ColorwayTestSubject.h"
#include "session/Serializer.h"

namespace {

using kelvo::test::ColorwayTest;

class SectionMaterialTest : public ColorwayTest {
 protected:
  void SetUp() override {
    ColorwayTest::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so without this check the
    // lines below would run on a half-built fixture.
    if (HasFatalFailure()) return;
    // A stored colourway, applied: its first section dresses Body's slot 0.
    Stored = Subject->DuplicateColorway(Embedded);
    Subject->SetCurrentColorway(Stored, false);
    Seat = Section(Stored, 0, 0);
    // Bound after the colourway is applied, so the count starts with the test's own changes.
    Seat->SectionMaterialChanged.AddLambda([this](USectionMaterial* Changed) { Announced.push_back(Changed); });
    // Throws away the saves counted during setup; the tests expect to start from zero.
    TakeSaves();
  }
  // Reads and empties in one step. Only the number of announcements is used, not which section was
  // passed.
  std::size_t TakeAnnounced() {
    const std::size_t Count = Announced.size();
    Announced.clear();
    return Count;
  }
  // The value starts at -1, which no test expects, so a null material cannot pass for a parameter
  // that is really 0.
  float InstanceScalar(const UMaterialInterface* Material, const FName& Name) const {
    float Value = -1;
    if (Material) Material->GetScalarParameterValue(Name, Value);
    return Value;
  }
  // Starts at -1 in each channel for the same reason; transparent black would be a possible real
  // colour.
  FLinearColor InstanceVector(const UMaterialInterface* Material, const FName& Name) const {
    FLinearColor Value(-1, -1, -1, -1);
    if (Material) Material->GetVectorParameterValue(Name, Value);
    return Value;
  }
  UTexture* InstanceTexture(const UMaterialInterface* Material, const FName& Name) const {
    UTexture* Value = nullptr;
    if (Material) Material->GetTextureParameterValue(Name, Value);
    return Value;
  }
  // Section::Load on one section object of the file.
  void LoadSection(USectionMaterial* Target, const FString& Json) {
    TStrongObjectPtr<USerializer> Serializer(NewObject<USerializer>());
    ASSERT_TRUE(Serializer->LoadFromString(Json));
    Target->Load(Serializer.Get());
  }
  // The returned shared pointer keeps the JSON root alive after the serializer is let go at the
  // end of the function.
  TSharedPtr<FJsonObject> SaveSection(const USectionMaterial* Source) {
    TStrongObjectPtr<USerializer> Serializer(NewObject<USerializer>());
    Source->Save(Serializer.Get());
    return Serializer->GetRootObject();
  }

  // The duplicate that is applied to the mesh, as opposed to the embedded colourway it was made
  // from.
  UColorway* Stored = nullptr;
  USectionMaterial* Seat = nullptr;
  std::vector<USectionMaterial*> Announced;
};

// Writing the MaterialID field directly does not fill the parameter lists, so each name is unknown
// and reads as zero, transparent black or null.
TEST_F(SectionMaterialTest, AFreshSectionKnowsNoParameters) {
  auto* Fresh = NewObject<USectionMaterial>(Stored->MeshMaterialLists[0]);
  Fresh->MaterialID = "Lib:Red";
  EXPECT_TRUE(Fresh->GetScalarNames().empty());
  EXPECT_TRUE(Fresh->GetVectorNames().empty());
  EXPECT_TRUE(Fresh->GetTextureNames().empty());
  // Set to true before each getter, so that false afterwards proves the getter wrote it.
  bool bIsSet = true;
  EXPECT_EQ(Fresh->GetScalar("RoughnessFactor", bIsSet), 0.0f);
  EXPECT_FALSE(bIsSet);
  bIsSet = true;
  EXPECT_EQ(Fresh->GetVector("BaseColor", bIsSet), FLinearColor(0, 0, 0, 0));
  EXPECT_FALSE(bIsSet);
  bIsSet = true;
  EXPECT_EQ(Fresh->GetTexture("BaseColorTexture", bIsSet), nullptr);
  EXPECT_FALSE(bIsSet);
  // Resettable means overridden, and a fresh section has no overrides.
  EXPECT_FALSE(Fresh->IsParameterResettable("RoughnessFactor"));
}

TEST_F(SectionMaterialTest, TheInstanceReadsTheLibraryDefaultsAndCarriesTheOverrides) {
  UMaterialInstanceDynamic* Instance = Seat->GetMaterial();
  ASSERT_NE(Instance, nullptr);
  EXPECT_EQ(Instance->GetOuter(), Seat);
  // The library material is the parent and is shared, so overrides belong on the instance, which
  // the section owns as its outer.
  EXPECT_EQ(Instance->GetParent(), Hub->GetMaterial("Lib:Red"));
  // A second call returns the same object. The mesh slot holds this pointer, and a new instance
  // for each call would leave the mesh showing an old one.
  EXPECT_EQ(Seat->GetMaterial(), Instance);
  EXPECT_EQ(Seat->GetScalarNames(), (std::vector<FName>{"RoughnessFactor", "MetallicFactor"}));
  EXPECT_EQ(Seat->GetVectorNames(), (std::vector<FName>{"BaseColor", "EmissiveColor"}));
  // Only texture parameters that hold a 2D texture are listed.
  EXPECT_EQ(Seat->GetTextureNames(), (std::vector<FName>{"BaseColorTexture"}));
  // The roughness of 0.8 is an override the stored colourway already carries, which is why it
  // counts as set below.
  EXPECT_EQ(InstanceScalar(Instance, "RoughnessFactor"), 0.8f);

  struct Case {
    const char* Name;
    float Value;
    bool bIsSet;
  };
  // A library default and an unknown name both read as 0 and not set, so the value alone does not
  // tell whether the material has the parameter.
  for (const Case& C :
       {Case{"RoughnessFactor", 0.8f, true}, Case{"MetallicFactor", 0.0f, false}, Case{"Unknown", 0.0f, false}}) {
    SCOPED_TRACE(C.Name);
    // Starts as the opposite of the expected answer, so a getter that leaves the flag untouched
    // fails.
    bool bIsSet = !C.bIsSet;
    EXPECT_EQ(Seat->GetScalar(C.Name, bIsSet), C.Value);
    EXPECT_EQ(bIsSet, C.bIsSet);
  }
  bool bIsSet = true;
  EXPECT_EQ(Seat->GetVector("BaseColor", bIsSet), FLinearColor(1, 0, 0, 1));
  EXPECT_FALSE(bIsSet);
  // With no override the getter falls back to the library texture. The next check rules out that
  // both sides are equal only because both are null.
  EXPECT_EQ(Seat->GetTexture("BaseColorTexture", bIsSet), Seat->DefaultTextures.FindRef("BaseColorTexture"));
  EXPECT_NE(Seat->GetTexture("BaseColorTexture", bIsSet), nullptr);

  // An id the library lacks gives no instance and no defaults.
  auto* Unknown = NewObject<USectionMaterial>(Stored->MeshMaterialLists[0]);
  Unknown->MaterialID = "Lib:Nowhere";
  EXPECT_EQ(Unknown->GetMaterial(), nullptr);
  EXPECT_TRUE(Unknown->DefaultScalars.IsEmpty());
}

// One row each for scalar, vector and texture. The functions hide the different value types, so
// the setter and reset tests can run one loop over all three.
struct FSetterCase {
  const char* Label;
  FName Name;
  std::function<void(USectionMaterial*, bool)> Set;
  std::function<void(USectionMaterial*)> Reset;
  // Whether the shown instance holds the set value (true) or the library default (false).
  std::function<bool(const UMaterialInterface*, bool bSetValue)> Holds;
};

// The three names are ones that Seat does not override at the start, which the reset test relies
// on. RoughnessFactor would not do, since the stored colourway already overrides it.
std::vector<FSetterCase> SetterCases(UTexture2D* Wood) {
  // Both helpers are captured by value below, because the returned functions outlive this call.
  const auto Scalar = [](const UMaterialInterface* M, const FName& N) {
    float V = -1;
    if (M) M->GetScalarParameterValue(N, V);
    return V;
  };
  const auto Vector = [](const UMaterialInterface* M, const FName& N) {
    FLinearColor V(-1, -1, -1, -1);
    if (M) M->GetVectorParameterValue(N, V);
    return V;
  };
  return {
      {"scalar", "MetallicFactor",
       [](USectionMaterial* S, bool bSave) { S->SetScalar("MetallicFactor", 0.25f, bSave); },
       [](USectionMaterial* S) { S->ResetScalar("MetallicFactor"); },
       [Scalar](const UMaterialInterface* M, bool bSet) {
         // 0.25 and 0 are exact in a float, so comparing with == is reliable here; a value such as
         // 0.1 would need more care about its type.
         return Scalar(M, "MetallicFactor") == (bSet ? 0.25f : 0.0f);
       }},
      {"vector", "BaseColor",
       [](USectionMaterial* S, bool bSave) { S->SetVector("BaseColor", FLinearColor(0, 1, 0, 0.5f), bSave); },
       [](USectionMaterial* S) { S->ResetVector("BaseColor"); },
       [Vector](const UMaterialInterface* M, bool bSet) {
         return Vector(M, "BaseColor") == (bSet ? FLinearColor(0, 1, 0, 0.5f) : FLinearColor(1, 0, 0, 1));
       }},
      {"texture", "BaseColorTexture",
       [Wood](USectionMaterial* S, bool bSave) { S->SetTexture("BaseColorTexture", Wood, bSave); },
       [](USectionMaterial* S) { S->ResetTexture("BaseColorTexture"); },
       [Wood](const UMaterialInterface* M, bool bSet) {
         UTexture* T = nullptr;
         if (M) M->GetTextureParameterValue("BaseColorTexture", T);
         // The default is only known to be some other texture. Testing for null as well catches a
         // reset that clears the parameter instead of restoring it.
         return bSet ? T == Wood : T != nullptr && T != Wood;
       }},
  };
}

// The second call sets the same value again and still announces and saves, so an unchanged value
// is no shortcut. An editor can preview with false while dragging and store the final value with
// true.
TEST_F(SectionMaterialTest, SettersChangeTheShownMeshAtOnceAndSaveWhenAsked) {
  auto* Wood = NewObject<UTexture2D>(GetTransientPackage());
  for (const FSetterCase& C : SetterCases(Wood)) {
    SCOPED_TRACE(C.Label);
    C.Set(Seat, false);
    EXPECT_TRUE(C.Holds(Slot(Body, 0), true));
    EXPECT_TRUE(Seat->IsParameterResettable(C.Name));
    EXPECT_EQ(TakeAnnounced(), 1u);
    EXPECT_EQ(TakeSaves(), 0u);
    C.Set(Seat, true);
    EXPECT_EQ(TakeAnnounced(), 1u);
    EXPECT_EQ(TakeSaves(), 1u);
  }
}

TEST_F(SectionMaterialTest, ResetsRestoreTheLibraryValueOnlyForOverriddenNames) {
  auto* Wood = NewObject<UTexture2D>(GetTransientPackage());
  for (const FSetterCase& C : SetterCases(Wood)) {
    SCOPED_TRACE(C.Label);
    // Nothing may be announced or saved here, or a reset of an untouched parameter would write the
    // file for no change.
    C.Reset(Seat);  // not overridden: nothing at all
    EXPECT_EQ(TakeAnnounced(), 0u);
    EXPECT_EQ(TakeSaves(), 0u);

    C.Set(Seat, false);
    // Drops the announcement made by the setter, so the count below belongs to the reset alone.
    TakeAnnounced();
    // Unlike the setters, a reset takes no save argument and saves by itself.
    C.Reset(Seat);
    EXPECT_FALSE(Seat->IsParameterResettable(C.Name));
    EXPECT_TRUE(C.Holds(Slot(Body, 0), false));
    EXPECT_EQ(TakeAnnounced(), 1u);
    EXPECT_EQ(TakeSaves(), 1u);
  }
}

// Overrides live in separate maps per type, so one name can be in two of them. Each map that held
// it gives its own announcement and save, hence 2 of each.
TEST_F(SectionMaterialTest, ResetParameterResetsEveryMapThatHoldsTheName) {
  Seat->SetScalar("Tint", 0.5f, false);
  Seat->SetVector("Tint", FLinearColor(1, 1, 0, 1), false);
  TakeAnnounced();
  Seat->ResetParameter("Tint");
  EXPECT_FALSE(Seat->IsParameterResettable("Tint"));
  EXPECT_EQ(TakeAnnounced(), 2u);
  EXPECT_EQ(TakeSaves(), 2u);
  // The overrides of a name the material lacks are not listed as parameters.
  Seat->SetScalar("Tint", 0.5f, false);
  // The override exists and can be reset, yet the lists come from the material and leave the name
  // out. Code that walks only the lists would miss it.
  EXPECT_TRUE(Seat->IsParameterResettable("Tint"));
  EXPECT_EQ(Seat->GetScalarNames(), (std::vector<FName>{"RoughnessFactor", "MetallicFactor"}));
}

// Changing the id replaces the instance but not the overrides, and the new instance gets them at
// once.
TEST_F(SectionMaterialTest, SetMaterialIdKeepsTheOverridesOnTheNewMaterial) {
  Seat->SetVector("BaseColor", FLinearColor(0, 1, 0, 1), false);
  TakeAnnounced();
  Seat->SetMaterialID("Lib:Blue");
  UMaterialInstanceDynamic* Instance = Seat->GetMaterial();
  ASSERT_NE(Instance, nullptr);
  EXPECT_EQ(Instance->GetParent(), Hub->GetMaterial("Lib:Blue"));
  EXPECT_EQ(Slot(Body, 0), Instance);
  EXPECT_EQ(InstanceVector(Instance, "BaseColor"), FLinearColor(0, 1, 0, 1));
  // Lib:Blue has no such parameter, but the override is kept, so going back to a material that has
  // it brings the value back.
  EXPECT_EQ(Seat->OverriddenScalars.FindRef("RoughnessFactor"), 0.8f);
  EXPECT_EQ(Seat->GetScalarNames(), (std::vector<FName>{"Opacity"}));
  EXPECT_EQ(Seat->GetVectorNames(), (std::vector<FName>{"BaseColor"}));
  EXPECT_TRUE(Seat->GetTextureNames().empty());
  EXPECT_EQ(TakeAnnounced(), 1u);
  EXPECT_EQ(TakeSaves(), 1u);

  // The same id in other letters: nothing.
  Seat->SetMaterialID("lib:blue");
  EXPECT_EQ(Seat->GetMaterial(), Instance);
  EXPECT_EQ(TakeAnnounced(), 0u);
  EXPECT_EQ(TakeSaves(), 0u);

  // An id the library lacks: no instance, the slot keeps what it shows, still announced.
  Seat->SetMaterialID("Lib:Nowhere");
  EXPECT_EQ(Seat->GetMaterial(), nullptr);
  EXPECT_EQ(Slot(Body, 0), Instance);
  EXPECT_EQ(TakeAnnounced(), 1u);
  // The failed change is announced but not saved, so the stored file does not take over the
  // unknown id through this call.
  EXPECT_EQ(TakeSaves(), 0u);
}

// A section reaches the mesh only while its colourway is applied. Until then changes go into its
// own instance, and applying the colourway later puts that same instance into the slot.
TEST_F(SectionMaterialTest, SectionsOfAColorwayNotShownLeaveTheMeshAlone) {
  UMaterialInterface* Shown = Slot(Body, 0);
  USectionMaterial* Hidden = Section(Subject->DuplicateColorway(Stored), 0, 0);
  Hidden->SetMaterialID("Lib:Blue");
  EXPECT_EQ(Slot(Body, 0), Shown);
  ASSERT_NE(Hidden->GetMaterial(), nullptr);
  EXPECT_EQ(Hidden->GetMaterial()->GetParent(), Hub->GetMaterial("Lib:Blue"));
  Subject->SetCurrentColorway(Hidden->GetColorway(), false);
  EXPECT_EQ(Slot(Body, 0), Hidden->GetMaterial());

  // In a fresh import "Embedded" is current but was never applied: a change to
  // its section stays in the section's own instance.
  auto* Fresh = MakeSubject(ModelFolder() + "chair.fbx");
  // The legs are the last mesh component, which matches list index 1 in the call to Section below.
  UKelvoProceduralMeshComponent* FreshLegs = Fresh->GetComponents<UKelvoProceduralMeshComponent>().back();
  UMaterialInterface* FreshImported = Slot(FreshLegs, 0);
  USectionMaterial* EmbeddedLegs = Section(Fresh->FindColorway("Embedded"), 1, 0);
  EmbeddedLegs->SetScalar("RoughnessFactor", 0.1f, false);
  EXPECT_EQ(Slot(FreshLegs, 0), FreshImported);
  EXPECT_EQ(InstanceScalar(EmbeddedLegs->GetMaterial(), "RoughnessFactor"), 0.1f);
  // The imported material keeps 0.8 while the section's instance reads 0.1, so the two share no
  // parameter storage.
  EXPECT_EQ(InstanceScalar(FreshImported, "RoughnessFactor"), 0.8f);
}

// Each entry is judged by itself, and a bad one is dropped without failing the load. Scalars must
// be numbers, so "high" and true go; vectors need exactly four numbers, so three, five and a text
// go.
TEST_F(SectionMaterialTest, LoadSkipsValuesOfTheWrongType) {
  LoadSection(Seat, R"({"Scalars": {"RoughnessFactor": "high", "MetallicFactor": 1, "Flag": true},
      "Vectors": {"BaseColor": [1, 0, 0], "EmissiveColor": [0, 1, 0, 1], "Long": [1, 1, 1, 1, 1], "Text": "red"},
      "Textures": {"BaseColorTexture": 3}})");
  EXPECT_EQ(Seat->MaterialID, FName("Lib:Red"));  // no "MaterialID": kept
  // The earlier roughness override of 0.8 is gone too: loading replaces the overrides and does not
  // merge into them.
  EXPECT_EQ(Seat->OverriddenScalars.GetKeys(), (std::vector<FName>{"MetallicFactor"}));
  EXPECT_EQ(Seat->OverriddenScalars.FindRef("MetallicFactor"), 1.0f);
  EXPECT_EQ(Seat->OverriddenVectors.GetKeys(), (std::vector<FName>{"EmissiveColor"}));
  EXPECT_EQ(Seat->OverriddenVectors.FindRef("EmissiveColor"), FLinearColor(0, 1, 0, 1));
  EXPECT_TRUE(Seat->OverriddenTextures.IsEmpty());
  // Loading neither announces nor saves.
  EXPECT_EQ(TakeAnnounced(), 0u);
  EXPECT_EQ(TakeSaves(), 0u);

  // A missing "MaterialID" keeps the id, but missing override objects mean no overrides, so both
  // maps end up empty.
  LoadSection(Seat, R"({"MaterialID": "None"})");
  EXPECT_TRUE(Seat->MaterialID.IsNone());
  EXPECT_TRUE(Seat->OverriddenScalars.IsEmpty());
  EXPECT_TRUE(Seat->OverriddenVectors.IsEmpty());
}

TEST_F(SectionMaterialTest, OnlyOverridesAreSavedWithTexturesInsideTheModelFolderRelative) {
  // The model two folders below the folder of one texture, beside the folder of another.
  Subject->ModelFileName = ModelFolder() + "deep/er/chair.fbx";
  const FString Beside = ModelFolder() + "deep/er/textures/oak.png";
  const FString TwoUp = ModelFolder() + "far.png";
  // The files hold no image data. The textures read back at the end must come from
  // ImagePathToTextureMap, which the pointer comparisons confirm.
  ASSERT_TRUE(FFileHelper::SaveStringToFile("x", Beside));
  ASSERT_TRUE(FFileHelper::SaveStringToFile("x", TwoUp));
  auto* Oak = NewObject<UTexture2D>(GetTransientPackage());
  auto* Far = NewObject<UTexture2D>(GetTransientPackage());
  auto* Inline = NewObject<UTexture2D>(GetTransientPackage());
  // This one is not added to the map, so there is no path to save for it and it is written as
  // null.
  auto* Loose = NewObject<UTexture2D>(GetTransientPackage());
  Subject->ImagePathToTextureMap.Add(Beside, Oak);
  Subject->ImagePathToTextureMap.Add(TwoUp, Far);
  Subject->ImagePathToTextureMap.Add("Image_3", Inline);

  // Removes the roughness override from the setup. With no overrides left, the empty groups are
  // omitted and only the id is written.
  Seat->OverriddenScalars.Empty();
  TSharedPtr<FJsonObject> Saved = SaveSection(Seat);
  EXPECT_EQ(kelvo::json::WriteCondensed(*Saved), R"({"MaterialID":"Lib:Red"})");

  Seat->SetTexture("Beside", Oak, false);
  Seat->SetTexture("Far", Far, false);
  Seat->SetTexture("Inline", Inline, false);
  Seat->SetTexture("Loose", Loose, false);
  Seat->SetTexture("Null", nullptr, false);
  Saved = SaveSection(Seat);
  // Hides the fixture's member of the same name for the rest of this test.
  const TSharedPtr<FJsonObject>* Stored = nullptr;
  ASSERT_TRUE(Saved->TryGetObjectField("Textures", Stored));
  // A file outside the model's folder is kept by its absolute path, so that it comes back.
  EXPECT_EQ(kelvo::json::WriteCondensed(**Stored),
            R"({"Beside":"textures/oak.png","Far":")" + TwoUp + R"(","Inline":"Image_3","Loose":null,"Null":null})");
  EXPECT_FALSE(Saved->HasField("Scalars"));
  EXPECT_FALSE(Saved->HasField("Vectors"));

  // Read back, the null entries are no overrides any more; cached textures
  // are found again even above the model's folder.
  LoadSection(Seat, kelvo::json::WriteCondensed(*Saved));
  // Five entries were written and three come back, since the two nulls carry no texture.
  EXPECT_EQ(Seat->OverriddenTextures.GetKeys(), (std::vector<FName>{"Beside", "Far", "Inline"}));
  EXPECT_EQ(Seat->OverriddenTextures.FindRef("Far"), Far);
  EXPECT_EQ(Seat->OverriddenTextures.FindRef("Beside"), Oak);
}

TEST_F(SectionMaterialTest, GetTextureFileNameGivesTheCacheKey) {
  auto* Oak = NewObject<UTexture2D>(GetTransientPackage());
  Subject->ImagePathToTextureMap.Add(ModelFolder() + "oak.png", Oak);
  Seat->SetTexture("BaseColorTexture", Oak, false);
  bool bIsSet = false;
  // The name is found by looking up the texture in the image map, so the result is the full path
  // used as key and not the relative form that is saved.
  EXPECT_EQ(Seat->GetTextureFileName("BaseColorTexture", bIsSet), ModelFolder() + "oak.png");
  EXPECT_TRUE(bIsSet);
  // The library's own texture is not in the model's image cache.
  Seat->ResetTexture("BaseColorTexture");
  // The parameter still has a library texture after the reset, so an empty name does not mean that
  // there is no texture.
  EXPECT_EQ(Seat->GetTextureFileName("BaseColorTexture", bIsSet), "");
  EXPECT_FALSE(bIsSet);
}

// Made without a mesh material list as outer, so it has no colourway and no model to resolve paths
// or save through. Load and Save then do nothing at all, and even the id in the text is ignored.
TEST_F(SectionMaterialTest, ADetachedSectionNeitherReadsNorWritesNorSaves) {
  TStrongObjectPtr<USectionMaterial> Detached(NewObject<USectionMaterial>());
  Detached->MaterialID = "Lib:Red";
  LoadSection(Detached.Get(), R"({"MaterialID": "Lib:Blue", "Scalars": {"MetallicFactor": 1}})");
  EXPECT_EQ(Detached->MaterialID, FName("Lib:Red"));
  EXPECT_TRUE(Detached->OverriddenScalars.IsEmpty());
  EXPECT_TRUE(SaveSection(Detached.Get())->Values.IsEmpty());
  // The setter still stores the override in the section itself; only the requested save is
  // dropped, as there is nothing to save to.
  Detached->SetScalar("MetallicFactor", 1.0f, true);
  EXPECT_TRUE(Detached->IsParameterResettable("MetallicFactor"));
  EXPECT_EQ(TakeSaves(), 0u);
  bool bIsSet = true;
  EXPECT_EQ(Detached->GetTextureFileName("BaseColorTexture", bIsSet), "");
  EXPECT_FALSE(bIsSet);
  EXPECT_EQ(Detached->GetColorway(), nullptr);
  EXPECT_EQ(Detached->GetMaterialList(), nullptr);
}

}  // namespace
