// Light rigs with the real content: the light-type table, the content light
// classes and their "Save"/"Load" events, spawned in a running game world.

#include <gtest/gtest.h>

#include <vector>

#include "content/KelvoContent.h"
#include "content/lights/ContentLights.h"
#include "engine/framework/AssetLoading.h"
#include "engine/framework/DataTable.h"
#include "session/Serializer.h"
#include "session/lights/LightType.h"
#include "session/presets/KelvoLightRig.h"
#include "session/tests/KelvoTestEngine.h"

namespace {

using kelvo::test::FKelvoTestEngine;

// The content must be mounted before the first rig looks up its table.
struct FMountedContent {
  FMountedContent() { kelvo::content::RegisterContent(); }
};

class LightRigContentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Engine.Started()) << Engine.GetStartError();
    ASSERT_NE(Engine.Hub(), nullptr);
    Rig = NewObject<UKelvoLightRig>(Engine.Hub());
    // Making the first rig is what fills this shared table pointer; null would mean the content
    // was not mounted in time.
    ASSERT_NE(UKelvoLightRig::LightTypeTable, nullptr);
  }

  UWorld* World() const { return Engine.GetWorld(); }

  // Uses EXPECT because a fatal assertion cannot stand in a function that returns a value, so bad
  // text is reported and the serializer is returned all the same.
  static USerializer* SerializerFor(const FString& Text) {
    USerializer* Serializer = NewObject<USerializer>();
    EXPECT_TRUE(Serializer->LoadFromString(Text)) << Text;
    return Serializer;
  }

  // Entries from the "Lights" array of a rig's JSON.
  void LoadRig(UKelvoLightRig& Target, const FString& LightsJson) const {
    Target.Load(SerializerFor(R"({"Name": "Test", "Lights": )" + LightsJson + "}"));
  }

  // The row names of the lights that exist now, in list order; EntryTypes gives the same for the
  // stored JSON, and the tests compare both.
  static std::vector<FString> SpawnedTypes(const UKelvoLightRig& Target) {
    std::vector<FString> Types;
    for (const AKelvoLight* Light : Target.GetLights()) Types.push_back(Light->LightTypeRowName.ToString());
    return Types;
  }

  // Entries can be anything the JSON held. A null or non-object entry keeps the placeholder text,
  // so the result has one item per entry and its size can be checked too.
  static std::vector<FString> EntryTypes(const UKelvoLightRig& Target) {
    std::vector<FString> Types;
    for (const TSharedPtr<FJsonValue>& Entry : Target.LightEntries) {
      const TSharedPtr<FJsonObject>* Object = nullptr;
      FString Type = "<not an object>";
      if (Entry && Entry->TryGetObject(Object)) (*Object)->TryGetStringField("Type", Type);
      Types.push_back(Type);
    }
    return Types;
  }

  // Counts every light in the world and not just the rig's, so it finds lights that left a list
  // without being destroyed.
  std::size_t LightsInWorld() const { return World()->GetActorsOfClass<AKelvoLight>().size(); }

  // Members are built in the order they are declared, so the content is registered before the
  // engine starts. Swapping these two would break that.
  FMountedContent Content;
  FKelvoTestEngine Engine;
  UKelvoLightRig* Rig = nullptr;
};

TEST_F(LightRigContentTest, TheTableListsTheContentLightsWithTheirComponents) {
  const UDataTable* Table = LoadObject<UDataTable>(UKelvoLightRig::LightTypeTablePath);
  ASSERT_EQ(Table, UKelvoLightRig::LightTypeTable);
  struct Case {
    const char* Row;
    const char* DisplayName;
    const char* ClassPath;
    UClass* Component;
  };
  const Case Cases[] = {
      {"PointLight", "Point Light", "/Game/Lights/BP_PointLight.BP_PointLight_C", UPointLightComponent::StaticClass()},
      {"SpotLight", "Spot Light", "/Game/Lights/BP_SpotLight.BP_SpotLight_C", USpotLightComponent::StaticClass()},
      {"RectLight", "Rect Light", "/Game/Lights/BP_RectLight.BP_RectLight_C", URectLightComponent::StaticClass()},
      {"DirectionalLight", "Directional Light", "/Game/Lights/BP_DirectionalLight.BP_DirectionalLight_C",
       UDirectionalLightComponent::StaticClass()},
  };
  std::vector<FString> Rows;
  for (const FName& Row : Table->GetRowNames()) Rows.push_back(Row.ToString());
  // The comparison includes the order, so adding or moving a row in the table fails here.
  EXPECT_EQ(Rows, (std::vector<FString>{"PointLight", "SpotLight", "RectLight", "DirectionalLight"}));
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Row);
    const FLightType* Type = Table->FindRow<FLightType>(C.Row, "test");
    ASSERT_NE(Type, nullptr);
    EXPECT_EQ(Type->Name.ToString(), C.DisplayName);
    UClass* LightClass = Type->Class.Get();
    ASSERT_NE(LightClass, nullptr);
    EXPECT_EQ(LightClass->GetPathName(), C.ClassPath);
    AKelvoLight* Light = Rig->CreateLight(World(), C.Row);
    ASSERT_NE(Light, nullptr);
    EXPECT_EQ(Light->GetClass(), LightClass);
    ASSERT_NE(Light->GetRootComponent(), nullptr);
    EXPECT_EQ(Light->GetRootComponent()->GetClass(), C.Component);
    EXPECT_TRUE(Light->ImplementsFunction("Save") && Light->ImplementsFunction("Load"));
  }
}

TEST_F(LightRigContentTest, CreateLightSpawnsAnEnabledLightAtTheOriginAndListsIt) {
  // The row is "SpotLight" in the table: names match without regard to case, and the light keeps
  // the spelling it was asked for.
  AKelvoLight* Light = Rig->CreateLight(World(), "spotlight");
  ASSERT_NE(Light, nullptr);
  EXPECT_EQ(Light->GetWorld(), World());
  EXPECT_EQ(Light->LightTypeRowName.ToString(), "spotlight");
  EXPECT_FALSE(Light->IsHidden());
  EXPECT_TRUE(Light->GetActorEnableCollision());
  EXPECT_EQ(Light->IsActorTickEnabled(), Light->PrimaryActorTick.bCanEverTick);
  EXPECT_EQ(Light->GetActorLocation(), FVector::ZeroVector());
  EXPECT_EQ(Light->GetActorRotation(), FRotator::ZeroRotator());
  EXPECT_EQ(Rig->GetLights(), (std::vector<AKelvoLight*>{Light}));
  EXPECT_EQ(Rig->GetLightAt(0), Light);
  EXPECT_EQ(Rig->GetLightAt(1), nullptr);
  EXPECT_TRUE(Rig->LightEntries.empty()) << "entries follow at the next SaveLights";
}

TEST_F(LightRigContentTest, SpawnLightFailsWithoutAWorldOrALightTypeRow) {
  struct Case {
    const char* What;
    const UObject* Context;
    FName Row;
  };
  // The first two cases have a good row but no world to spawn in, the last two a world but no
  // usable row, so each failure has one cause.
  const Case Cases[] = {
      {"no context object", nullptr, "PointLight"},
      {"a context outside any world", NewObject<USerializer>(), "PointLight"},
      {"the row None", World(), NAME_None},
      {"an unknown row", World(), "Candle"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    EXPECT_EQ(Rig->SpawnLight(C.Context, C.Row), nullptr);
  }
  EXPECT_TRUE(Rig->GetLights().empty());
  EXPECT_EQ(LightsInWorld(), 0u);
}

TEST_F(LightRigContentTest, ActivatingAndDeactivatingKeepsTheEntriesAndTheirOrder) {
  LoadRig(*Rig, R"([{"Type": "SpotLight", "Intensity": 7, "Location": [10, 20, 30]},
                    {"Type": "PointLight", "AttenuationRadius": 250},
                    {"Type": "DirectionalLight", "Rotation": [0, -45, 90]}])");
  // The second round starts from the entries that the first deactivation wrote, so it also checks
  // that what is written can be loaded again.
  for (int Round = 0; Round < 2; ++Round) {
    SCOPED_TRACE(Round);
    Rig->Activate(true);
    EXPECT_TRUE(Rig->IsActive());
    EXPECT_EQ(SpawnedTypes(*Rig), (std::vector<FString>{"SpotLight", "PointLight", "DirectionalLight"}));
    EXPECT_EQ(LightsInWorld(), 3u);
    // A copy of the pointers, because the rig's list is empty after deactivation and the lights
    // must still be checked for destruction.
    const std::vector<AKelvoLight*> Lights = Rig->GetLights();
    ASSERT_EQ(Lights.size(), 3u);
    EXPECT_FALSE(Lights[0]->IsHidden());
    const auto* Spot = Cast<ABP_SpotLight>(Lights[0]);
    ASSERT_NE(Spot, nullptr);
    EXPECT_FLOAT_EQ(Spot->GetLightComponent()->Intensity, 7.0f);
    EXPECT_EQ(Spot->GetActorLocation(), FVector(10, 20, 30));
    EXPECT_FLOAT_EQ(Cast<ABP_PointLight>(Lights[1])->GetLightComponent()->AttenuationRadius, 250.0f);
    // Rotation [0, -45, 90] holds the pitch second and the yaw third, which differs from
    // FRotator's order of pitch, yaw, roll.
    EXPECT_NEAR(Lights[2]->GetActorRotation().Pitch, -45.0, 1e-4);
    EXPECT_NEAR(Lights[2]->GetActorRotation().Yaw, 90.0, 1e-4);

    Rig->Activate(false);
    EXPECT_FALSE(Rig->IsActive());
    EXPECT_TRUE(Rig->GetLights().empty());
    for (AKelvoLight* Light : Lights) EXPECT_FALSE(IsValid(Light));
    EXPECT_EQ(LightsInWorld(), 0u);
    EXPECT_EQ(EntryTypes(*Rig), (std::vector<FString>{"SpotLight", "PointLight", "DirectionalLight"}));
  }
  const TSharedPtr<FJsonObject> Spot = Rig->LightEntries[0]->AsObject();
  double Intensity = 0;
  ASSERT_TRUE(Spot->TryGetNumberField("Intensity", Intensity));
  EXPECT_DOUBLE_EQ(Intensity, 7.0);
  // The loaded entry had no cone angle, so finding one shows that deactivation rewrote the entry
  // from the light and did not just keep the old text.
  EXPECT_TRUE(Spot->HasField("OuterConeAngle")) << "the light's own fields are written back";
}

// The second call must see that the rig is active; spawning again would double the lights and, at
// the next save, the entries.
TEST_F(LightRigContentTest, ActivatingTwiceSpawnsOnce) {
  LoadRig(*Rig, R"([{"Type": "PointLight"}])");
  Rig->Activate(true);
  Rig->Activate(true);
  EXPECT_EQ(Rig->GetLights().size(), 1u);
  EXPECT_EQ(LightsInWorld(), 1u);
}

TEST_F(LightRigContentTest, TwoEntriesOfOneTypeSpawnTwoIndependentLights) {
  LoadRig(*Rig, R"([{"Type": "RectLight", "SourceWidth": 10, "Location": [1, 0, 0]},
                    {"Type": "RectLight", "SourceWidth": 20, "Location": [2, 0, 0]}])");
  Rig->Activate(true);
  const std::vector<AKelvoLight*> Lights = Rig->GetLights();
  ASSERT_EQ(Lights.size(), 2u);
  ASSERT_NE(Lights[0], Lights[1]);
  const auto* First = Cast<ABP_RectLight>(Lights[0]);
  const auto* Second = Cast<ABP_RectLight>(Lights[1]);
  ASSERT_TRUE(First && Second);
  EXPECT_FLOAT_EQ(First->GetLightComponent()->SourceWidth, 10.0f);
  EXPECT_FLOAT_EQ(Second->GetLightComponent()->SourceWidth, 20.0f);
  EXPECT_EQ(First->GetActorLocation().X, 1.0);
  EXPECT_EQ(Second->GetActorLocation().X, 2.0);
}

TEST_F(LightRigContentTest, EntriesThatCannotSpawnAreSkipped) {
  // None of these entries gives a usable light type: among them are an unknown name, a bare number
  // and an object without the field.
  LoadRig(*Rig, R"([{"Type": "Candle"}, 5, {"Intensity": 3}, {"Type": ""}])");
  Rig->Activate(true);
  EXPECT_TRUE(Rig->GetLights().empty());
  EXPECT_EQ(LightsInWorld(), 0u);
  // Nothing was spawned, so there is nothing to write back; the four entries stay as they were
  // loaded.
  Rig->Activate(false);
  EXPECT_EQ(EntryTypes(*Rig).size(), 4u) << "a rig with no lights keeps what it cannot spawn";

  // With another light spawned, the next save holds only the lights there are.
  LoadRig(*Rig, R"([{"Type": "Candle"}, {"Type": "PointLight"}])");
  Rig->Activate(true);
  EXPECT_EQ(SpawnedTypes(*Rig), (std::vector<FString>{"PointLight"}));
  Rig->Activate(false);
  // Once a light exists the entries are rebuilt from the lights, so the unknown "Candle" is lost.
  EXPECT_EQ(EntryTypes(*Rig), (std::vector<FString>{"PointLight"}));
}

// Having no lights can mean two things. Here the lights were spawned and then removed, so the
// entries must be emptied; in the test above none could be spawned, so the entries are kept. A rig
// has to tell these apart.
TEST_F(LightRigContentTest, RemovingEveryLightOfTheActiveRigIsKept) {
  LoadRig(*Rig, R"([{"Type": "PointLight"}, {"Type": "SpotLight"}])");
  Rig->Activate(true);
  for (AKelvoLight* Light : Rig->GetLights()) Rig->RemoveLight(Light);
  EXPECT_EQ(LightsInWorld(), 0u);
  EXPECT_EQ(EntryTypes(*Rig).size(), 2u) << "the entries wait for SaveLights";
  // Deactivation saves the empty list, so the next activation brings nothing back.
  Rig->Activate(false);
  EXPECT_TRUE(Rig->LightEntries.empty());
  Rig->Activate(true);
  EXPECT_TRUE(Rig->GetLights().empty());

  USerializer* Saved = NewObject<USerializer>();
  Rig->Save(Saved);
  // An empty rig still writes the field: a null pointer would mean that "Lights" is missing, which
  // is not the same as an empty array.
  const std::vector<TSharedPtr<FJsonValue>>* Written = Saved->ReadArray("Lights");
  ASSERT_NE(Written, nullptr);
  EXPECT_TRUE(Written->empty());
}

TEST_F(LightRigContentTest, RemoveLightTakesEveryOccurrenceAndKeepsTheOthersInOrder) {
  AKelvoLight* A = Rig->CreateLight(World(), "PointLight");
  AKelvoLight* B = Rig->CreateLight(World(), "SpotLight");
  AKelvoLight* C = Rig->CreateLight(World(), "RectLight");
  ASSERT_TRUE(A && B && C);
  Rig->RemoveLight(B);
  EXPECT_FALSE(IsValid(B));
  EXPECT_EQ(Rig->GetLights(), (std::vector<AKelvoLight*>{A, C}));

  // A light of another rig is destroyed all the same.
  UKelvoLightRig* Other = NewObject<UKelvoLightRig>(Engine.Hub());
  AKelvoLight* Foreign = Other->CreateLight(World(), "PointLight");
  Rig->RemoveLight(Foreign);
  EXPECT_FALSE(IsValid(Foreign));
  EXPECT_EQ(Rig->GetLights().size(), 2u);

  // A light destroyed behind the rig's back drops out of the list.
  C->Destroy();
  EXPECT_EQ(Rig->GetLights(), (std::vector<AKelvoLight*>{A}));
  EXPECT_EQ(Rig->GetLightAt(1), nullptr);
}

TEST_F(LightRigContentTest, LightFieldsRoundTripThroughTheSavedText) {
  AKelvoLight* Made = Rig->CreateLight(World(), "SpotLight");
  auto* Spot = Cast<ABP_SpotLight>(Made);
  ASSERT_NE(Spot, nullptr);
  Spot->SetActorLocation(FVector(100, -50, 25));
  Spot->SetActorRotation(FRotator(-30, 45, 10));
  USpotLightComponent* Component = Spot->GetLightComponent();
  // The component's numbers all differ from each other (12.5, 10, 30, 800, 4), so two fields
  // swapped in saving or loading would show.
  Component->SetLightColor(FLinearColor(1, 0.5f, 0.25f, 1));
  Component->SetIntensity(12.5f);
  Component->SetInnerConeAngle(10);
  Component->SetOuterConeAngle(30);
  Component->SetAttenuationRadius(800);
  Component->SetSourceRadius(4);
  Component->SetCastShadows(false);

  USerializer* Saved = NewObject<USerializer>();
  // The rig has not been deactivated and its entries are not yet filled, so Save itself has to
  // gather the values from the live light.
  Rig->Save(Saved);
  const FString Text = Saved->ToString();

  UKelvoLightRig* Copy = NewObject<UKelvoLightRig>(Engine.Hub());
  Copy->Load(SerializerFor(Text));
  Copy->Activate(true);
  ASSERT_EQ(Copy->GetLights().size(), 1u);
  const auto* Loaded = Cast<ABP_SpotLight>(Copy->GetLightAt(0));
  ASSERT_NE(Loaded, nullptr);
  ASSERT_NE(Loaded, Spot);
  EXPECT_EQ(Loaded->GetActorLocation(), FVector(100, -50, 25));
  EXPECT_NEAR(Loaded->GetActorRotation().Pitch, -30.0, 1e-4);
  EXPECT_NEAR(Loaded->GetActorRotation().Yaw, 45.0, 1e-4);
  EXPECT_NEAR(Loaded->GetActorRotation().Roll, 10.0, 1e-4);
  const USpotLightComponent* LoadedComponent = Loaded->GetLightComponent();
  // Exact comparison works for the colour because 0.5 and 0.25 have exact binary values; the
  // rotation above gets a tolerance.
  EXPECT_EQ(LoadedComponent->LightColor, FLinearColor(1, 0.5f, 0.25f, 1));
  EXPECT_FLOAT_EQ(LoadedComponent->Intensity, 12.5f);
  EXPECT_FLOAT_EQ(LoadedComponent->InnerConeAngle, 10.0f);
  EXPECT_FLOAT_EQ(LoadedComponent->OuterConeAngle, 30.0f);
  EXPECT_FLOAT_EQ(LoadedComponent->AttenuationRadius, 800.0f);
  EXPECT_FLOAT_EQ(LoadedComponent->SourceRadius, 4.0f);
  EXPECT_FALSE(LoadedComponent->CastShadows);
}

TEST_F(LightRigContentTest, MissingOrUnreadableFieldsKeepTheLightsDefaults) {
  // Three ways to go wrong: "tall" is not a number, the location has two values instead of three,
  // and the other fields are absent. Only the type and the intensity can be read.
  LoadRig(*Rig, R"([{"Type": "RectLight", "Intensity": 5, "SourceHeight": "tall", "Location": [1, 2]}])");
  Rig->Activate(true);
  const auto* Rect = Cast<ABP_RectLight>(Rig->GetLightAt(0));
  ASSERT_NE(Rect, nullptr);
  // A fresh component supplies the defaults, so the test does not repeat their numbers.
  const URectLightComponent* Defaults = NewObject<URectLightComponent>();
  const URectLightComponent* Component = Rect->GetLightComponent();
  EXPECT_FLOAT_EQ(Component->Intensity, 5.0f);
  EXPECT_FLOAT_EQ(Component->SourceWidth, Defaults->SourceWidth);
  EXPECT_FLOAT_EQ(Component->SourceHeight, Defaults->SourceHeight);
  EXPECT_FLOAT_EQ(Component->BarnDoorAngle, Defaults->BarnDoorAngle);
  EXPECT_EQ(Component->LightColor, Defaults->LightColor);
  // The short array is refused as a whole: the result is the origin and not (1, 2, 0).
  EXPECT_EQ(Rect->GetActorLocation(), FVector::ZeroVector());
}

TEST_F(LightRigContentTest, RigFunctionsAreCallableByName) {
  // A call that fails gives no value; value_or turns that into null, so the assertion covers both
  // a missing function and a failed spawn.
  AKelvoLight* Light =
      Rig->CallFunctionByName<AKelvoLight*(const UObject*, FName)>("CreateLight", World(), FName("PointLight"))
          .value_or(nullptr);
  ASSERT_NE(Light, nullptr);
  EXPECT_EQ(Rig->CallFunctionByName<AKelvoLight*(int32)>("GetLightAt", 0), Light);
  EXPECT_TRUE(Rig->CallFunctionByName<void(AKelvoLight*)>("RemoveLight", Light));
  EXPECT_FALSE(IsValid(Light));
}

}  // namespace
