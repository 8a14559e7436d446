#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/core/testing/ScopedEnv.h"
#include "session/tests/KelvoSubsystemTestAccess.h"
#include "engine/framework/AssetLoading.h"
#include "engine/framework/Volume.h"
#include "engine/image/Texture.h"
#include "session/InstallationSettings.h"
#include "session/KelvoSettings.h"
#include "session/materials/PluginInfo.h"
#include "session/scenes/KelvoSceneInterface.h"
#include "session/scenes/SceneManager.h"
#include "session/scenes/SceneRows.h"
#include "session/tests/RowPacks.h"

namespace {

using kelvo::test::RowPacksTest;
using Strings = std::vector<FString>;

using kelvo::test::FScopedEnv;

// Text that does not parse to an object becomes an empty object, so the code under test then sees
// no fields at all.
FJsonObject ParseJson(const char* Text) {
  const TSharedPtr<FJsonObject> Json = kelvo::json::ParseObject(Text);
  return Json ? *Json : FJsonObject();
}

// ---------------------------------------------------------------- row structures

TEST(RowStructTest, RowsReadTheirFieldsAndRefuseWrongTypes) {
  struct FCase {
    const char* Name;
    const UScriptStruct* Struct;
    const char* Json;
    bool bAccepted;
  };
  // A field that is absent or, like World here, null is accepted, while a present field of the
  // wrong type refuses the row. A path only has to be text: a cube that does not exist still
  // passes. 1e300 fits a double but not a float, whose largest value is about 3.4e38, so it is
  // refused rather than turned into infinity.
  const FCase Cases[] = {
      {"scene row", FSceneRow::StaticStruct(), R"({"Label": "Hall", "World": "/X/Hall"})", true},
      {"scene row without world", FSceneRow::StaticStruct(), R"({"World": null})", true},
      {"scene world not a path", FSceneRow::StaticStruct(), R"({"World": 5})", false},
      {"scene label not text", FSceneRow::StaticStruct(), R"({"Label": {"en": "x"}})", false},
      {"hdr row defaults", FHdrRow::StaticStruct(), R"({})", true},
      {"hdr geometry in any case", FHdrRow::StaticStruct(), R"({"GeometryType": "boxsharp"})", true},
      {"hdr unknown geometry", FHdrRow::StaticStruct(), R"({"GeometryType": "Cylinder"})", false},
      {"hdr geometry as number", FHdrRow::StaticStruct(), R"({"GeometryType": 1})", false},
      {"hdr intensity as text", FHdrRow::StaticStruct(), R"({"Intensity": "2"})", false},
      {"hdr height beyond float", FHdrRow::StaticStruct(), R"({"Height": 1e300})", false},
      {"hdr cube that does not exist", FHdrRow::StaticStruct(), R"({"TextureCube": "/Nowhere/Cube"})", true},
      {"material row", FMaterialRow::StaticStruct(), R"({"Label": "Red", "Material": "/X/M_Red"})", true},
      {"material not a path", FMaterialRow::StaticStruct(), R"({"Material": ["/X/M_Red"]})", false},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // Each case reads into a new row made by the structure itself, so the loop can treat the three
    // row types alike through their common base.
    std::unique_ptr<FTableRowBase> Row = Case.Struct->MakeRow();
    EXPECT_EQ(Case.Struct->ReadRow(*Row, ParseJson(Case.Json)), Case.bAccepted);
  }
}

// The JSON leaves out Intensity, Height and TextureCube, so these show the structure's own
// defaults of 1, 170 and null, which the override tests below rely on too.
TEST(RowStructTest, HdrRowValuesAndDefaults) {
  FHdrRow Row;
  ASSERT_TRUE(FHdrRow::StaticStruct()->ReadRow(Row, ParseJson(R"({"Label": "Sun", "GeometryType": "BoxSharp",
      "Rotation": 90})")));
  EXPECT_EQ(Row.Label.ToString(), "Sun");
  EXPECT_EQ(Row.GeometryType, EHDRGeometryType::BoxSharp);
  EXPECT_EQ(Row.Intensity, 1.0f);
  EXPECT_EQ(Row.Height, 170.0f);
  EXPECT_EQ(Row.Rotation, 90.0f);
  EXPECT_EQ(Row.TextureCube, nullptr);
}

// ---------------------------------------------------------------- content packs and row ids

TEST_F(RowPacksTest, RowIdsArePackIdAndRowNameInPackOrderThenTableOrder) {
  Mount({"RowsOpen", "RowsAcme"});
  FKelvoSubsystemTestAccess::SignIn(*Hub).SetUserCompany("Acme");
  EXPECT_EQ(Keys(Hub->GetPluginInfos()), (Strings{"Open", "Acme"}));
  const TMap<FName, FSceneRow> Scenes = Hub->GetSceneRows();
  EXPECT_EQ(Keys(Scenes), (Strings{"Open:Hall", "Open:Loft", "Acme:Yard"}));
  EXPECT_EQ(Scenes.Find("open:hall")->Label.ToString(), "Hall");
  EXPECT_EQ(Scenes.Find("Open:Hall")->World.ToSoftObjectPath().ToString(), "/RowsOpen/Hall.Hall");
  EXPECT_TRUE(Scenes.Find("Open:Loft")->World.IsNull());

  const TMap<FName, FHdrRow> Hdrs = Hub->GetHDRIRows();
  ASSERT_EQ(Keys(Hdrs), (Strings{"Open:Grey", "Open:Sunset"}));
  const FHdrRow& Grey = *Hdrs.Find("Open:Grey");
  ASSERT_NE(Grey.TextureCube, nullptr);
  EXPECT_TRUE(Grey.TextureCube->SourceFile.ends_with("RowsOpen/Content/Sky.hdr")) << Grey.TextureCube->SourceFile;
  EXPECT_EQ(Grey.GeometryType, EHDRGeometryType::Box);
  EXPECT_FALSE(Hub->GetPackRows().ArePacksStale() || Hub->GetPackRows().AreSceneRowsStale() ||
               Hub->GetPackRows().AreHdrRowsStale());
}

TEST_F(RowPacksTest, PacksAreListedForTheirCompanyExactlyOrForEverybody) {
  Mount({"RowsOpen", "RowsAcme", "RowsAcmeLower", "RowsGlobex"});
  struct FCase {
    const char* UserCompany;
    const char* AllPacksCompany;  // KELVO_ALL_PACKS_COMPANY; null: the shipped "Fenwrist"
    Strings Expected;
  };
  const FCase Cases[] = {
      {"Acme", nullptr, {"Open", "Acme"}},
      {"acme", nullptr, {"Open", "AcmeLower"}},
      {"ACME", nullptr, {"Open"}},
      {"", nullptr, {"Open"}},
      {"Fenwrist", nullptr, {"Open", "Acme", "AcmeLower", "Globex"}},
      {"fenwrist", nullptr, {"Open"}},
      {"Globex", "Globex", {"Open", "Acme", "AcmeLower", "Globex"}},
      {"Fenwrist", "Globex", {"Open"}},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(FString(Case.UserCompany) + " / " + (Case.AllPacksCompany ? Case.AllPacksCompany : "shipped"));
    FScopedEnv AllPacks(FInstallationSettings::AllPacksCompanyVariable, Case.AllPacksCompany);
    FScopedEnv NoFile(FInstallationSettings::SettingsFileVariable, nullptr);
    FKelvoSubsystemTestAccess::SignIn(*Hub).SetUserCompany(Case.UserCompany);
    FKelvoSubsystemTestAccess::PackRows(*Hub).MarkPacksStale();
    EXPECT_EQ(Keys(Hub->GetPluginInfos()), Case.Expected);
    EXPECT_EQ(Hub->PluginIsActive("Acme"), Hub->GetPluginInfos().Contains("Acme"));
  }
}

// The earlier pack disappears as a whole: the single remaining row comes from the second pack, and
// none of the first pack's rows is gathered under the shared id.
TEST_F(RowPacksTest, OfTwoPacksWithOneIdTheLastListedWinsAndItsRowsCarryTheId) {
  Mount({"RowsDupFirst", "RowsDupSecond"});
  const TMap<FName, UPluginInfo*> Packs = Hub->GetPluginInfos();
  ASSERT_EQ(Packs.Num(), 1u);
  EXPECT_EQ(Packs.FindRef("Dup")->Title.ToString(), "Second");
  const Strings Rows = Keys(Hub->GetSceneRows());
  ASSERT_EQ(Rows.size(), 1u);
  // Compared as names rather than text, so the test does not depend on the case in which the id is
  // written.
  EXPECT_EQ(FName(Rows[0]), FName("Dup:Second"));
}

// A bad entry is dropped by itself: the valid info is still listed, and its valid row still comes
// through.
TEST_F(RowPacksTest, MalformedInfosAreSkippedAndMalformedRowsDropOut) {
  Mount({"RowsBroken"});
  EXPECT_EQ(Keys(Hub->GetPluginInfos()), (Strings{"Fine"}));
  EXPECT_EQ(Keys(Hub->GetSceneRows()), (Strings{"Fine:Good"}));
  // Its HDR table does not exist.
  EXPECT_TRUE(Hub->GetHDRIRows().IsEmpty());
}

TEST_F(RowPacksTest, ATableOfAnotherRowStructureContributesNoRows) {
  Mount({"RowsOpen", "RowsAcme"});
  FKelvoSubsystemTestAccess::SignIn(*Hub).SetUserCompany("Acme");
  ASSERT_TRUE(Hub->PluginIsActive("Acme"));
  // Acme's material table holds HDR rows.
  EXPECT_EQ(Keys(Hub->GetMaterialRows()), (Strings{"Open:Red", "Open:Plain", "Open:Sky", "Open:Missing"}));
  EXPECT_EQ(Hub->GetMaterialPluginIDs().Array(), (std::vector<FName>{"Open"}));
}

TEST_F(RowPacksTest, RowsAskedForBeforeTheUserIsKnownStayToBeBuiltAndAppearAfterwards) {
  Mount({"RowsOpen"});
  FKelvoSubsystemTestAccess::SignIn(*Hub).SetUserUID("");
  EXPECT_TRUE(Hub->GetPluginInfos().IsEmpty());
  EXPECT_TRUE(Hub->GetSceneRows().IsEmpty());
  EXPECT_TRUE(Hub->GetHDRIRows().IsEmpty());
  EXPECT_TRUE(Hub->GetMaterialRows().IsEmpty());
  EXPECT_EQ(Hub->GetMaterialPluginIDs().Num(), 0u);
  FHdrRow Row;
  EXPECT_FALSE(Hub->GetHdrRow("Open:Grey", Row));
  EXPECT_TRUE(Hub->GetPackRows().ArePacksStale() && Hub->GetPackRows().AreSceneRowsStale() &&
              Hub->GetPackRows().AreHdrRowsStale() && Hub->GetPackRows().AreMaterialRowsStale());

  FKelvoSubsystemTestAccess::SignIn(*Hub).SetUserUID("uid-1");
  EXPECT_EQ(Keys(Hub->GetSceneRows()), (Strings{"Open:Hall", "Open:Loft"}));
  EXPECT_TRUE(Hub->GetHdrRow("Open:Grey", Row));
  EXPECT_EQ(Hub->GetMaterialRows().Num(), 4u);
}

TEST_F(RowPacksTest, AfterSignOutTheNextUserSeesOnlyTheirOwnPacks) {
  Mount({"RowsOpen", "RowsAcme"});
  FKelvoSubsystemTestAccess::UserID(*Hub) = "acme-user";
  FKelvoSubsystemTestAccess::SignIn(*Hub).SetUserCompany("Acme");
  ASSERT_EQ(Keys(Hub->GetSceneRows()), (Strings{"Open:Hall", "Open:Loft", "Acme:Yard"}));
  Hub->SignUserOut();
  // Nobody is signed in: not even the last user's rows.
  EXPECT_TRUE(Hub->GetSceneRows().IsEmpty());
  EXPECT_FALSE(Hub->PluginIsActive("Acme"));
  FKelvoSubsystemTestAccess::SignIn(*Hub).SetUserUID("uid-2");
  EXPECT_EQ(Keys(Hub->GetSceneRows()), (Strings{"Open:Hall", "Open:Loft"}));
}

// ---------------------------------------------------------------- HDR rows and their overrides

TEST_F(RowPacksTest, HdrRowsTakeTheUserLevelsAdjustmentsOverTheTable) {
  Mount({"RowsOpen"});
  struct FCase {
    const char* Name;
    const char* SceneKey;
    const char* Scene;  // the HDR scene's per-scene settings
    const char* RowId;
    float Intensity, Height, Rotation;
  };
  // The table gives "Open:Grey" 1, 170 and 0 for intensity, height and rotation, and "Open:Sunset"
  // 3, 250 and 45. An adjustment replaces only the number it names, so {"Intensity": 2} turns Grey
  // into 2, 170, 0. Text, null or a value of the wrong shape is ignored and the table's number
  // stays. Neither the case of the scene key nor that of the row id matters.
  const FCase Cases[] = {
      {"one number", "SceneHDR:HDR", R"({"HDR": {"Open:Grey": {"Intensity": 2}}})", "Open:Grey", 2, 170, 0},
      {"id in another case", "SceneHDR:HDR", R"({"HDR": {"Open:Grey": {"Intensity": 2}}})", "OPEN:grey", 2, 170, 0},
      {"stored in another case", "scenehdr:hdr", R"({"HDR": {"open:GREY": {"Height": 90}}})", "Open:Grey", 1, 90, 0},
      {"all three", "SceneHDR:HDR",
       R"({"CurrentHDR": "Open:Grey", "HDR": {"Open:Grey": {"Intensity": 0.5, "Height": 10, "Rotation": -30}}})",
       "Open:Grey", 0.5f, 10, -30},
      {"non-numeric values", "SceneHDR:HDR", R"({"HDR": {"Open:Grey": {"Intensity": "2", "Height": null}}})",
       "Open:Grey", 1, 170, 0},
      {"another row's values", "SceneHDR:HDR", R"({"HDR": {"Open:Grey": {"Intensity": 2}}})", "Open:Sunset", 3, 250,
       45},
      {"HDR not an object", "SceneHDR:HDR", R"({"HDR": [1, 2]})", "Open:Grey", 1, 170, 0},
      {"row not an object", "SceneHDR:HDR", R"({"HDR": {"Open:Grey": 2}})", "Open:Grey", 1, 170, 0},
      {"another scene's settings", "Open:Hall", R"({"HDR": {"Open:Grey": {"Intensity": 2}}})", "Open:Grey", 1, 170, 0},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    FKelvoSettings& User = Hub->AccessLevel(ESettingsLevelEnum::SL_User);
    // Removes the settings of the previous case, whose numbers would otherwise still apply when
    // the next case stores its own under another key.
    User.Scenes.Empty();
    User.Scenes.Add(Case.SceneKey, ParseJson(Case.Scene));
    FHdrRow Row;
    // The adjustments go into the caller's row only. Written into the stored row, the 2 of the
    // first case would still be there in later cases that expect 1.
    ASSERT_TRUE(Hub->GetHdrRow(Case.RowId, Row));
    EXPECT_EQ(Row.Intensity, Case.Intensity);
    EXPECT_EQ(Row.Height, Case.Height);
    EXPECT_EQ(Row.Rotation, Case.Rotation);
    // The rest always comes from the table.
    EXPECT_EQ(Row.Label.ToString(), FName(Case.RowId) == FName("Open:Grey") ? "Grey" : "Sunset");
  }
  // The cache keeps the table's values.
  EXPECT_EQ(Hub->GetHDRIRows().Find("Open:Grey")->Intensity, 1.0f);
}

TEST_F(RowPacksTest, AnUnknownHdrRowLeavesTheOutputAsItWas) {
  Mount({"RowsOpen"});
  FHdrRow Row;
  // Differs from the default of 1, so a failed lookup that reset the row would be noticed as well
  // as one that filled it.
  Row.Intensity = 42;
  EXPECT_FALSE(Hub->GetHdrRow("Open:Nowhere", Row));
  EXPECT_FALSE(Hub->GetHdrRow("", Row));
  EXPECT_FALSE(Hub->GetCurrentHdrRow(Row));  // nothing is current yet
  EXPECT_EQ(Row.Intensity, 42.0f);
}

TEST_F(RowPacksTest, SetCurrentHdrRowMakesAnExistingRowCurrentOnce) {
  Mount({"RowsOpen"});
  // Rotation 5 replaces the table's 45, which lets the test see that both the broadcast and the
  // lookup carry adjusted values.
  Hub->AccessLevel(ESettingsLevelEnum::SL_User)
      .Scenes.Add("SceneHDR:HDR", ParseJson(R"({"HDR": {"Open:Sunset": {"Rotation": 5}}})"));
  std::vector<std::pair<FString, float>> Broadcasts;
  Hub->OnCurrentHdrChanged.AddLambda(
      [&Broadcasts](FName Id, const FHdrRow& Row) { Broadcasts.emplace_back(Id.ToString(), Row.Rotation); });

  Hub->SetCurrentHdrRow("Open:Sunset");
  EXPECT_EQ(Hub->GetCurrentHdrRowID(), FName("Open:Sunset"));
  // The choice is also written to the user level of the settings, not just kept by the hub.
  EXPECT_EQ(Hub->AccessLevel(ESettingsLevelEnum::SL_User).CurrentHDR, TOptional<FName>(FName("Open:Sunset")));
  FHdrRow Current;
  ASSERT_TRUE(Hub->GetCurrentHdrRow(Current));
  EXPECT_EQ(Current.Rotation, 5.0f);

  // The same id in another case counts as the current row, and an unknown id is ignored, so
  // neither call broadcasts or changes the selection.
  Hub->SetCurrentHdrRow("open:sunset");  // the current one
  Hub->SetCurrentHdrRow("Open:Nowhere");
  EXPECT_EQ(Hub->GetCurrentHdrRowID(), FName("Open:Sunset"));
  EXPECT_EQ(Broadcasts, (std::vector<std::pair<FString, float>>{{"Open:Sunset", 5.0f}}));
}

// ---------------------------------------------------------------- scene manager

class SceneManagerTest : public RowPacksTest {
 protected:
  // The base must run first, since it provides the Hub that the pack query and the manager below
  // depend on.
  void SetUp() override {
    RowPacksTest::SetUp();
    Mount({"RowsOpen"});
    Manager = NewObject<USceneManager>(Hub);
    Packs = Hub->GetPluginInfos();
    ASSERT_EQ(Packs.Num(), 1u);
  }
  USceneManager* Manager = nullptr;
  TMap<FName, UPluginInfo*> Packs;
  // Belongs to the test and is separate from the hub's own levels, so a test can tell which of the
  // two the manager reads.
  FKelvoSettings Settings;
};

TEST_F(SceneManagerTest, SetCurrentSceneGivesTheNewNameOrNoneWhenItIsCurrent) {
  EXPECT_EQ(Manager->GetCurrentSceneRowName(), NAME_None);
  EXPECT_EQ(Manager->SetCurrentScene("Open:Hall"), FName("Open:Hall"));
  // None means that nothing changed, here because the ids differ only in case.
  EXPECT_EQ(Manager->SetCurrentScene("open:hall"), NAME_None);
  EXPECT_EQ(Manager->GetCurrentSceneRowName(), FName("Open:Hall"));
  EXPECT_EQ(Manager->SetCurrentScene("Open:Loft"), FName("Open:Loft"));
  // Asking for None returns None as well, so a caller cannot tell this from an unchanged scene by
  // the result alone.
  EXPECT_EQ(Manager->SetCurrentScene(NAME_None), NAME_None);
}

// The manager keeps the rows from its first call and disregards the packs passed later. With real
// packs first, an empty map still returns both rows; with an empty map first, it stays empty even
// when the packs arrive. The first query must therefore wait until the packs are known.
TEST_F(SceneManagerTest, ItsRowsAreGatheredFromTheFirstPacksItIsGiven) {
  EXPECT_EQ(Keys(Manager->GetHDRIRows(Packs)), (Strings{"Open:Grey", "Open:Sunset"}));
  EXPECT_EQ(Keys(Manager->GetHDRIRows({})), (Strings{"Open:Grey", "Open:Sunset"}));

  USceneManager* FirstGivenNothing = NewObject<USceneManager>(Hub);
  EXPECT_TRUE(FirstGivenNothing->GetHDRIRows({}).IsEmpty());
  EXPECT_TRUE(FirstGivenNothing->GetHDRIRows(Packs).IsEmpty());
  FHdrRow Row;
  EXPECT_FALSE(FirstGivenNothing->GetHdrRow("Open:Grey", Row, Settings, Packs));
}

TEST_F(SceneManagerTest, HdrRowsReadTheAdjustmentsOfTheRecordItIsGiven) {
  Settings.Scenes.Add("SceneHDR:HDR", ParseJson(R"({"HDR": {"Open:Grey": {"Intensity": 2}}})"));
  // The hub's own user level has nothing to do with it.
  Hub->AccessLevel(ESettingsLevelEnum::SL_User)
      .Scenes.Add("SceneHDR:HDR", ParseJson(R"({"HDR": {"Open:Grey": {"Height": 1}}})"));
  FHdrRow Row;
  ASSERT_TRUE(Manager->GetHdrRow("open:GREY", Row, Settings, Packs));
  EXPECT_EQ(Row.Intensity, 2.0f);
  // The record passed in does not mention a height, so the table's 170 stays; a 1 here would mean
  // that the hub's user level had been read.
  EXPECT_EQ(Row.Height, 170.0f);
}

// Unlike SetCurrentScene, the result is the id that is current after the call, so it does not show
// whether anything changed. An unknown id gives None at first and "Open:Grey" once that row is
// current. Only the real change is broadcast.
TEST_F(SceneManagerTest, SetCurrentHdrRowGivesTheCurrentIdChangedOrNot) {
  std::vector<FString> Broadcasts;
  Manager->OnCurrentHdrChanged.AddLambda(
      [&Broadcasts](FName Id, const FHdrRow&) { Broadcasts.push_back(Id.ToString()); });
  EXPECT_EQ(Manager->SetCurrentHdrRow("Open:Nowhere", Settings, Packs), NAME_None);
  EXPECT_EQ(Manager->SetCurrentHdrRow("Open:Grey", Settings, Packs), FName("Open:Grey"));
  EXPECT_EQ(Manager->SetCurrentHdrRow("Open:Grey", Settings, Packs), FName("Open:Grey"));
  EXPECT_EQ(Manager->SetCurrentHdrRow("Open:Nowhere", Settings, Packs), FName("Open:Grey"));
  EXPECT_EQ(Manager->GetCurrentHdrRowID(), FName("Open:Grey"));
  FHdrRow Row;
  EXPECT_TRUE(Manager->GetCurrentHdrRow(Row, Settings, Packs));
  EXPECT_EQ(Row.Label.ToString(), "Grey");
  EXPECT_EQ(Broadcasts, (Strings{"Open:Grey"}));
  // The hub's current HDR row is another matter.
  EXPECT_EQ(Hub->GetCurrentHdrRowID(), NAME_None);
}

// ---------------------------------------------------------------- scene scripts

// Stands in for a scene's level script that implements the scene events.
class UTestSceneScript : public UObject {
  KELVO_CLASS(UTestSceneScript, UObject)
 public:
  AVolume* Largest = nullptr;
  std::vector<AActor*> FitActors;
  // The class derives from UObject alone and not from the scene interface. Its events are reached
  // through the names registered here, so these strings must match the names the interface asks
  // for.
  static void RegisterFunctions(UClass& Class) {
    Class.AddMemberFunction("GetMinAndMaxVolumes", &UTestSceneScript::GetMinAndMaxVolumes);
    Class.AddMemberFunction("GetZoomFitActors", &UTestSceneScript::GetZoomFitActors);
  }

 private:
  // Reads what it is given, as the content's implementation may.
  void GetMinAndMaxVolumes(AVolume*& MinVolume, AVolume*& MaxVolume) {
    // Fills in the minimum only when the caller passed null, which lets the test see whether the
    // caller's value reaches the script.
    if (!MinVolume) MinVolume = Largest;
    MaxVolume = Largest;
  }
  std::vector<AActor*> GetZoomFitActors() const { return FitActors; }
};
KELVO_IMPLEMENT_CLASS(UTestSceneScript, "TestSceneScript", "/Script/KELVOTests")

TEST(SceneInterfaceTest, EventsAnswerForScriptsThatImplementThem) {
  UTestSceneScript* Script = NewObject<UTestSceneScript>();
  AVolume* Given = NewObject<AVolume>();
  Script->Largest = NewObject<AVolume>();
  Script->FitActors = {Given, Script->Largest};

  // The minimum goes in set and must survive, while the maximum goes in null and must come back as
  // Largest.
  AVolume* Min = Given;
  AVolume* Max = nullptr;
  IKelvoSceneInterface::Execute_GetMinAndMaxVolumes(Script, Min, Max);
  EXPECT_EQ(Min, Given);  // passed in and kept
  EXPECT_EQ(Max, Script->Largest);
  EXPECT_EQ(IKelvoSceneInterface::Execute_GetZoomFitActors(Script), (std::vector<AActor*>{Given, Script->Largest}));

  // Without the events, or without a script, nothing changes.
  for (UObject* Other : {static_cast<UObject*>(NewObject<USceneManager>()), static_cast<UObject*>(nullptr)}) {
    // Both start with real volumes, so a call that cleared them for an object without the events,
    // or for a null one, would be noticed.
    AVolume* KeptMin = Given;
    AVolume* KeptMax = Script->Largest;
    IKelvoSceneInterface::Execute_GetMinAndMaxVolumes(Other, KeptMin, KeptMax);
    EXPECT_EQ(KeptMin, Given);
    EXPECT_EQ(KeptMax, Script->Largest);
    EXPECT_TRUE(IKelvoSceneInterface::Execute_GetZoomFitActors(Other).empty());
  }
}

}  // namespace
