// Light rigs without the content: the stored form of a rig and the hub's
// light-rig operations. Spawning lights needs the light-type table and is
// tested with the content (content/tests).

#include <gtest/gtest.h>

#include <cctype>
#include <vector>

#include "session/KelvoSubsystem.h"
#include "session/Serializer.h"
#include "session/presets/KelvoLightRig.h"
#include "session/tests/KelvoTestEngine.h"

namespace {

using kelvo::test::FKelvoTestEngine;

// A failed load is recorded with its text, but the serializer is still returned and the test goes
// on.
USerializer* SerializerFor(const FString& Text) {
  USerializer* Serializer = NewObject<USerializer>();
  EXPECT_TRUE(Serializer->LoadFromString(Text)) << Text;
  return Serializer;
}

// Saves into a new serializer, so the text holds only what the rig itself writes.
FString SavedText(UKelvoLightRig& Rig) {
  USerializer* Serializer = NewObject<USerializer>();
  Rig.Save(Serializer);
  return Serializer->ToString();
}

// Gives one string per entry, in order, so a single comparison checks the number, order and types.
// Null and non-object entries keep a placeholder instead of being skipped.
std::vector<FString> EntryTypes(const UKelvoLightRig& Rig) {
  std::vector<FString> Types;
  for (const TSharedPtr<FJsonValue>& Entry : Rig.LightEntries) {
    const TSharedPtr<FJsonObject>* Object = nullptr;
    FString Type = "<not an object>";
    if (Entry && Entry->TryGetObject(Object)) (*Object)->TryGetStringField("Type", Type);
    Types.push_back(Type);
  }
  return Types;
}

// ---- stored form ----

TEST(LightRigStoredForm, SaveAndLoadRoundTripThroughText) {
  UKelvoLightRig* Rig = NewObject<UKelvoLightRig>();
  // The name is stored per language, and the en-US text is the one expected back. The nested
  // object and the bare string are entries that do not describe a plain light; the rig must carry
  // them along all the same.
  Rig->Load(SerializerFor(R"({"Name": {"en-US": "Studio", "de-DE": "Atelier"}, "Lights": [
      {"Type": "SpotLight", "Intensity": 8, "Location": [1, 2, 3]},
      {"Type": "PointLight", "Nested": {"A": [true, null]}},
      "not a light"]})"));
  EXPECT_EQ(Rig->Name, "Studio");
  EXPECT_EQ(EntryTypes(*Rig), (std::vector<FString>{"SpotLight", "PointLight", "<not an object>"}));
  EXPECT_FALSE(Rig->IsActive()) << "loading spawns nothing";

  // An inactive rig writes its entries as they were read, whatever they hold.
  const FString Text = SavedText(*Rig);
  EXPECT_EQ(EntryTypes(*Rig).size(), 3u) << "saving an inactive rig keeps its entries";
  UKelvoLightRig* Copy = NewObject<UKelvoLightRig>();
  Copy->Load(SerializerFor(Text));
  EXPECT_EQ(Copy->Name, "Studio");
  // Save, load and save again must give the same text, which also covers values EntryTypes does
  // not look at, such as the nested object.
  EXPECT_EQ(SavedText(*Copy), Text);
  // The first quote in the text must be the one that opens "Name", so no other key can be written
  // before it.
  EXPECT_EQ(Text.find("\"Name\""), Text.find('"')) << "\"Name\" comes first: " << Text;
}

TEST(LightRigStoredForm, LoadKeepsEntriesUnlessLightsIsAnArray) {
  struct Case {
    const char* Json;
    const char* Name;
    std::vector<FString> Types;
  };
  // A missing, null or object-valued "Lights" leaves the earlier entries alone. An array replaces
  // them as a whole: an empty one clears the list, and one with a RectLight leaves just that and
  // not the PointLight before it. A missing "Name" likewise keeps the old name.
  const Case Cases[] = {
      {R"({"Name": "Other"})", "Other", {"PointLight"}},
      {R"({"Lights": null})", "Kept", {"PointLight"}},
      {R"({"Lights": {"Type": "SpotLight"}})", "Kept", {"PointLight"}},
      {R"({"Lights": []})", "Kept", {}},
      {R"({"Lights": [{"Type": "RectLight"}]})", "Kept", {"RectLight"}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Json);
    UKelvoLightRig* Rig = NewObject<UKelvoLightRig>();
    // Gives the rig its starting name and entry; the case's text is then loaded over the same
    // object.
    Rig->Load(SerializerFor(R"({"Name": "Kept", "Lights": [{"Type": "PointLight"}]})"));
    Rig->Load(SerializerFor(C.Json));
    EXPECT_EQ(Rig->Name, C.Name);
    EXPECT_EQ(EntryTypes(*Rig), C.Types);
  }
}

TEST(LightRigStoredForm, EntriesAreNotSharedWithTheSerializersDocument) {
  USerializer* Source = SerializerFor(R"({"Lights": [{"Type": "PointLight"}]})");
  UKelvoLightRig* Rig = NewObject<UKelvoLightRig>();
  Rig->Load(Source);
  // The array holds shared pointers, so the edit below changes the source document itself. If Load
  // had kept those pointers, the rig's entry would now read "Changed".
  const std::vector<TSharedPtr<FJsonValue>>* Read = Source->ReadArray("Lights");
  ASSERT_NE(Read, nullptr);
  (*Read)[0]->AsObject()->SetStringField("Type", "Changed");

  USerializer* Target = NewObject<USerializer>();
  // The same check in the other direction: Save has to write copies, or editing the target
  // document would reach back into the rig.
  Rig->Save(Target);
  const std::vector<TSharedPtr<FJsonValue>>* Written = Target->ReadArray("Lights");
  ASSERT_NE(Written, nullptr);
  (*Written)[0]->AsObject()->SetStringField("Type", "ChangedToo");
  EXPECT_EQ(EntryTypes(*Rig), (std::vector<FString>{"PointLight"}));
}

TEST(LightRigStoredForm, WithoutAWorldOrATableNothingSpawns) {
  UKelvoLightRig* Rig = NewObject<UKelvoLightRig>();
  EXPECT_EQ(Rig->CreateLight(nullptr, "PointLight"), nullptr);
  // With no lights, index 0 is already out of range; it and a negative index must give null.
  EXPECT_EQ(Rig->GetLightAt(0), nullptr);
  EXPECT_EQ(Rig->GetLightAt(-1), nullptr);
  Rig->RemoveLight(nullptr);
  EXPECT_TRUE(Rig->GetLights().empty());
}

// ---- the hub's operations ----

class LightRigHubTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Engine.Started()) << Engine.GetStartError();
    Hub = Engine.Hub();
    ASSERT_NE(Hub, nullptr);
    // Counts settings events as a measure of compositions. It is bound after the engine has
    // started, so compositions made during start-up are not counted.
    Hub->OnSettingsChanged.AddLambda([this] { ++Compositions; });
  }

  // Levels move when the composition adds missing ones: take them afresh each time.
  FKelvoSettings& User() { return Hub->AccessLevel(ESettingsLevelEnum::SL_User); }

  // A rig placed on a level by hand, as the settings reader does.
  UKelvoLightRig* AddRig(ESettingsLevelEnum Level, const FString& Id) {
    // The rig goes straight into the level's map, and nothing is recomposed. The hub's lookups
    // find it only after CompositeSettings or an operation that composes.
    UKelvoLightRig* Rig = NewObject<UKelvoLightRig>(Hub);
    Hub->AccessLevel(Level).LightRigs.Add(Id, Rig);
    return Rig;
  }

  FKelvoTestEngine Engine;
  UKelvoSubsystem* Hub = nullptr;
  int Compositions = 0;
};

TEST_F(LightRigHubTest, CreateNewLightRigAddsAUserRigUnderANewIdAndMakesItCurrent) {
  UKelvoLightRig* Rig = Hub->CreateNewLightRig(ESettingsLevelEnum::SL_User);
  ASSERT_NE(Rig, nullptr);
  EXPECT_EQ(Rig->GetOuter(), Hub);
  EXPECT_TRUE(Rig->bUserDefined);
  EXPECT_EQ(Rig->Name, "Untitled");
  EXPECT_TRUE(Rig->LightEntries.empty());
  // Adding the rig and making it current must cost one composition, not one for each step.
  EXPECT_EQ(Compositions, 1);

  const FString Id = Hub->GetCurrentLightRigID();
  // The new ID is 32 uppercase hexadecimal digits, without separators.
  ASSERT_EQ(Id.size(), 32u);
  for (const char C : Id) EXPECT_TRUE(std::isdigit(C) || (C >= 'A' && C <= 'F')) << Id;
  EXPECT_EQ(User().CurrentLightRig, Id);
  // Looking the rig up by a lowercase copy of its ID must find the same object, because IDs are
  // matched without regard to case.
  FString Lower = Id;
  for (char& C : Lower) C = static_cast<char>(std::tolower(C));
  EXPECT_EQ(Hub->GetLightRig(Lower), Rig);
  EXPECT_EQ(Hub->GetCurrentLightRigIndex(), 0);

  UKelvoLightRig* Second = Hub->CreateNewLightRig(ESettingsLevelEnum::SL_User);
  EXPECT_NE(Hub->GetCurrentLightRigID(), Id);
  // The index follows the order of adding: the first rig is at 0 and the second at 1.
  EXPECT_EQ(Hub->GetCurrentLightRigIndex(), 1);
  EXPECT_EQ(Hub->GetLightRigs().Num(), 2u);
  EXPECT_EQ(Hub->GetLightRig(Hub->GetCurrentLightRigID()), Second);
}

TEST_F(LightRigHubTest, ARigCreatedBelowAnotherLevelsChoiceIsAddedButNotCurrent) {
  UKelvoLightRig* Chosen = AddRig(ESettingsLevelEnum::SL_Enterprise, "Chosen");
  Hub->AccessLevel(ESettingsLevelEnum::SL_Enterprise).CurrentLightRig = "Chosen";
  // The default level does record the new rig as its current one, but the enterprise level's
  // "Chosen" overrides it in the composition. The rig is thus listed without being current.
  UKelvoLightRig* Made = Hub->CreateNewLightRig(ESettingsLevelEnum::SL_Default);
  const TOptional<FString> DefaultCurrent = Hub->AccessLevel(ESettingsLevelEnum::SL_Default).CurrentLightRig;
  ASSERT_TRUE(DefaultCurrent.has_value());
  EXPECT_EQ(Hub->GetLightRig(*DefaultCurrent), Made) << "added to the composed rigs";
  EXPECT_EQ(Hub->GetCurrentLightRigID(), "Chosen");
  EXPECT_EQ(Hub->GetLightRig(Hub->GetCurrentLightRigID()), Chosen);
  EXPECT_EQ(Hub->GetLightRigs().Num(), 2u);
}

TEST_F(LightRigHubTest, CurrentIndexIsThePositionOfTheCurrentIdInTheComposedMap) {
  struct Case {
    const char* What;
    std::vector<FString> Ids;
    FString Current;
    int Index;
  };
  // An index of -1 means that no composed rig has the current ID. In the last case "b" matches
  // "B", the second of three rigs, which gives 1.
  const Case Cases[] = {
      {"no rigs", {}, "A", -1},
      {"no rig of that id", {"A", "B"}, "C", -1},
      {"the empty id", {"A", "B"}, "", -1},
      {"ignoring case", {"A", "B", "C"}, "b", 1},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    // All cases share one hub, so rigs from the previous case have to go first.
    User().LightRigs.Empty();
    for (const FString& Id : C.Ids) AddRig(ESettingsLevelEnum::SL_User, Id);
    User().CurrentLightRig = C.Current;
    Hub->CompositeSettings();
    EXPECT_EQ(Hub->GetCurrentLightRigIndex(), C.Index);
    // The ID is reported as it was set, even when no rig has it: "C" comes back although its index
    // is -1.
    EXPECT_EQ(Hub->GetCurrentLightRigID(), C.Current);
  }
  EXPECT_EQ(Hub->GetLightRig("nope"), nullptr);
}

TEST_F(LightRigHubTest, SetCurrentLightRigIdRecomposesOnlyForAnotherId) {
  AddRig(ESettingsLevelEnum::SL_User, "Warm");
  AddRig(ESettingsLevelEnum::SL_User, "Cold");
  // This one call also brings the two rigs added above into the composed map, since it composes
  // the settings.
  Hub->SetCurrentLightRigID("Warm", ESettingsLevelEnum::SL_User);
  EXPECT_EQ(Compositions, 1);
  EXPECT_EQ(Hub->GetCurrentLightRigIndex(), 0);

  Hub->SetCurrentLightRigID("WARM", ESettingsLevelEnum::SL_User);
  EXPECT_EQ(Compositions, 1) << "the same id in other letters changes nothing";
  // The stored spelling stays "Warm": a call that counts as no change does not rewrite the level
  // either.
  EXPECT_EQ(User().CurrentLightRig, "Warm");

  Hub->SetCurrentLightRigID("Cold", ESettingsLevelEnum::SL_User);
  EXPECT_EQ(Compositions, 2);
  EXPECT_EQ(Hub->GetCurrentLightRigIndex(), 1);
}

TEST_F(LightRigHubTest, DeleteLightRigRemovesItFromTheLevelAndClearsTheLevelsCurrentId) {
  struct Case {
    const char* What;
    FString LevelCurrent;
    FString Expected;
  };
  // Deleting "Studio" empties the level's current ID if it names that rig, in whatever case. If
  // "Other" is current, the ID stays.
  const Case Cases[] = {
      {"the current rig", "Studio", ""},
      {"the current rig named in other letters", "STUDIO", ""},
      {"another rig is current", "Other", "Other"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    User().LightRigs.Empty();
    UKelvoLightRig* Rig = AddRig(ESettingsLevelEnum::SL_User, "Studio");
    AddRig(ESettingsLevelEnum::SL_User, "Other");
    User().CurrentLightRig = C.LevelCurrent;
    Hub->CompositeSettings();
    // The composition just above has fired the event too; resetting the count leaves only what the
    // deletion causes.
    Compositions = 0;

    Hub->DeleteLightRig(Rig, ESettingsLevelEnum::SL_User);
    EXPECT_EQ(Compositions, 1);
    EXPECT_FALSE(User().LightRigs.Contains("Studio"));
    EXPECT_TRUE(User().LightRigs.Contains("Other"));
    // A set, empty id still overrides the choices of lower levels.
    EXPECT_EQ(User().CurrentLightRig, C.Expected);
    EXPECT_EQ(Hub->GetCurrentLightRigID(), C.Expected);
    EXPECT_EQ(Hub->GetLightRig("Studio"), nullptr);
    EXPECT_TRUE(IsValid(Rig)) << "the rig object itself stays";
  }
}

TEST_F(LightRigHubTest, DeleteLightRigWorksOnTheGivenLevelOnly) {
  // Two different objects share one ID, so comparing pointers shows which level's rig is visible.
  // The user level wins over the default level.
  UKelvoLightRig* Shared = AddRig(ESettingsLevelEnum::SL_User, "Shared");
  UKelvoLightRig* Lower = AddRig(ESettingsLevelEnum::SL_Default, "Shared");
  Hub->CompositeSettings();
  ASSERT_EQ(Hub->GetLightRig("Shared"), Shared);
  Compositions = 0;

  // The lower level's rig is hidden by the user's, so it is not found at all.
  Hub->DeleteLightRig(Lower, ESettingsLevelEnum::SL_Default);
  EXPECT_EQ(Compositions, 0);
  EXPECT_TRUE(Hub->AccessLevel(ESettingsLevelEnum::SL_Default).LightRigs.Contains("Shared"));
  // A null rig is ignored and does not even cause a composition.
  Hub->DeleteLightRig(nullptr, ESettingsLevelEnum::SL_User);
  EXPECT_EQ(Compositions, 0);

  // Found under its id, but deleted from a level that does not hold it: only a recomposition.
  Hub->DeleteLightRig(Shared, ESettingsLevelEnum::SL_Enterprise);
  EXPECT_EQ(Compositions, 1);
  EXPECT_EQ(Hub->GetLightRig("Shared"), Shared);

  // The same id in another level stays and shows through.
  Hub->DeleteLightRig(Shared, ESettingsLevelEnum::SL_User);
  EXPECT_EQ(Compositions, 2);
  EXPECT_EQ(Hub->GetLightRig("Shared"), Lower);
}

TEST_F(LightRigHubTest, OperationsAreCallableByName) {
  UKelvoLightRig* Rig =
      Hub->CallFunctionByName<UKelvoLightRig*(ESettingsLevelEnum)>("CreateNewLightRig", ESettingsLevelEnum::SL_User)
          .value_or(nullptr);
  ASSERT_NE(Rig, nullptr);
  EXPECT_EQ(Hub->CallFunctionByName<std::int32_t()>("GetCurrentLightRigIndex"), 0);
  EXPECT_EQ(Hub->CallFunctionByName<UKelvoLightRig*()>("GetCurrentLightRig"), Hub->GetCurrentLightRig());
  // For a function that returns nothing, the result tells only that the call was made; the empty
  // map below shows that it had its effect.
  EXPECT_TRUE(Hub->CallFunctionByName<void(UKelvoLightRig*, ESettingsLevelEnum)>("DeleteLightRig", Rig,
                                                                                 ESettingsLevelEnum::SL_User));
  EXPECT_TRUE(Hub->GetLightRigs().IsEmpty());
  // Only the presence of a result is checked, since the rig has no lights and an empty list is a
  // proper answer.
  EXPECT_TRUE(Rig->CallFunctionByName<std::vector<AKelvoLight*>()>("GetLights").has_value());
  EXPECT_TRUE(Rig->CallFunctionByName<void(AKelvoLight*)>("RemoveLight", nullptr));
}

}  // namespace
