/*
 * Checks the hub's sign-in, modes, selection, settings composition, viewport layouts and by-name
 * calls on a started engine. The fixture binds a logging object to four hub events by function
 * name, and a test game mode writes its SaveSettings call to the same static list, so a test can
 * compare one sequence that holds both events and profile saves. SetUp empties that list, because
 * it outlives each test. State that public calls cannot reach alone is set through the test access
 * struct. The name tests at the end start no engine and call text helpers both directly and by
 * name.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/framework/GameViewportClient.h"
#include "engine/movie_pipeline/MoviePipelinePathTracing.h"
#include "session/KelvoSubsystem.h"
#include "session/tests/KelvoSubsystemTestAccess.h"
#include "session/tests/KelvoTestEngine.h"

namespace {

using kelvo::test::FKelvoTestEngine;

// Stands in for content that binds the hub's events by name and answers the
// game mode's SaveSettings event; every call lands in one ordered log.
class UHubEventLog : public UObject {
  KELVO_CLASS(UHubEventLog, UObject)
 public:
  // The list is static so that the game mode's SaveSettings function can write to it without
  // holding a log object.
  static std::vector<FString>& Lines() {
    static std::vector<FString> lines;
    return lines;
  }
  void OnUserSignedIn(bool bSignedIn) { Lines().push_back(bSignedIn ? "SignedIn(true)" : "SignedIn(false)"); }
  void OnModeChanged(EKelvoModeEnum Old, EKelvoModeEnum New) {
    // Modes are logged by their enum numbers: the tests expect 0 for Mode_Default, 2 for
    // Mode_LightRigEditor and 4 for Mode_Material. Renumbering the enum changes the expected
    // strings.
    Lines().push_back("ModeChanged(" + std::to_string(int(Old)) + "," + std::to_string(int(New)) + ")");
  }
  void OnSelectedObjectChanged(UObject* Previous, UObject* New) {
    // Either side may be null: selecting from nothing has no previous object, and deselecting has
    // no new one.
    Lines().push_back(FString("SelectionChanged(") + (Previous ? Previous->GetName() : "null") + "," +
                      (New ? New->GetName() : "null") + ")");
  }
  void OnSettingsChanged() { Lines().push_back("SettingsChanged"); }
  // AddDynamic in SetUp binds by these strings, so a name changed here must change there as well.
  static void RegisterFunctions(UClass& Class) {
    Class.AddMemberFunction("OnUserSignedIn", &UHubEventLog::OnUserSignedIn);
    Class.AddMemberFunction("OnModeChanged", &UHubEventLog::OnModeChanged);
    Class.AddMemberFunction("OnSelectedObjectChanged", &UHubEventLog::OnSelectedObjectChanged);
    Class.AddMemberFunction("OnSettingsChanged", &UHubEventLog::OnSettingsChanged);
  }
};
KELVO_IMPLEMENT_CLASS(UHubEventLog, "HubEventLog", "/Script/KELVOTests")

class ATestKelvoGameMode : public AKelvoGameModeBase {
  KELVO_CLASS(ATestKelvoGameMode, AKelvoGameModeBase)
 public:
  static void RegisterFunctions(UClass& Class) {
    // Registered under its name alone, with no C++ method behind it; the object passed in is
    // ignored because the log needs no instance.
    Class.AddFunction<void(UObject*)>("SaveSettings",
                                      [](UObject*) { UHubEventLog::Lines().push_back("SaveSettings"); });
  }
};
KELVO_IMPLEMENT_CLASS(ATestKelvoGameMode, "TestKelvoGameMode", "/Script/KELVOTests")

class HubTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Engine is a member, so it has already started when SetUp runs. Clearing here also drops
    // anything the game mode logged while starting.
    UHubEventLog::Lines().clear();
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use Hub
    // without checking it for null.
    ASSERT_TRUE(Engine.Started()) << Engine.GetStartError();
    Hub = Engine.Hub();
    ASSERT_NE(Hub, nullptr);
    Log = NewObject<UHubEventLog>(Hub);
    Hub->OnUserSignedIn.AddDynamic(Log, "OnUserSignedIn");
    Hub->OnModeChanged.AddDynamic(Log, "OnModeChanged");
    Hub->OnSelectedObjectChanged.AddDynamic(Log, "OnSelectedObjectChanged");
    Hub->OnSettingsChanged.AddDynamic(Log, "OnSettingsChanged");
  }
  std::vector<FString>& Lines() { return UHubEventLog::Lines(); }

  // The initializer starts the engine with the logging game mode; without that class, SaveSettings
  // would never reach the list.
  FKelvoTestEngine Engine{"", ATestKelvoGameMode::StaticClass()};
  UKelvoSubsystem* Hub = nullptr;
  UHubEventLog* Log = nullptr;
};

TEST_F(HubTest, SignInThenSignOutFiresEventsInOrderAndKeepsTheUserName) {
  Hub->SignUserIn("token-1");
  EXPECT_EQ(Lines(), (std::vector<FString>{"SignedIn(true)"}));
  EXPECT_EQ(Hub->GetSignIn().GetUserID(), "token-1");

  // The password already held is passed back in, so this call is only about the user name.
  Hub->EnterCredentials("ada", Hub->GetSignIn().GetPassword());
  FKelvoSubsystemTestAccess::SignIn(*Hub).SetUserUID("uid-1");
  // Full sign-in matters for the expected log: leaving an editor mode saves the profile only while
  // this flag is set.
  Hub->MarkFullySignedIn();
  // From here on the hub gets one piece of each kind of state that signing out has to undo: an
  // editor mode, a selection, render jobs and a changed default level.
  Hub->SetMode(EKelvoModeEnum::Mode_LightRigEditor);
  UObject* Light = NewObject<UHubEventLog>(Hub, FName("Light"));
  Hub->SetSelectedObject(Light);
  Hub->StillRenderJob.OutputFile = "/tmp/a.png";
  Hub->BatchRenderJobs.emplace_back();
  Hub->AccessLevel(ESettingsLevelEnum::SL_Default).ModelFile = "x.glb";
  // Drops the lines written by the preparation above, so that the comparison below holds only what
  // signing out causes.
  Lines().clear();

  // One call has to give four lines in a fixed order: the save, the mode going from 2 to 0, the
  // selection going to null, and the signed-out event last.
  Hub->SignUserOut();
  // Leaving the editor saves the profile before the mode change is told.
  EXPECT_EQ(Lines(), (std::vector<FString>{"SaveSettings", "ModeChanged(2,0)", "SelectionChanged(Light,null)",
                                           "SignedIn(false)"}));
  EXPECT_TRUE(Hub->GetSignIn().GetUserID().empty());
  EXPECT_TRUE(Hub->GetSignIn().GetUserUID().empty());
  // The user name outlives the sign-out, while the user ID and UID are emptied.
  EXPECT_EQ(Hub->GetSignIn().GetUserName(), "ada");
  EXPECT_FALSE(Hub->GetSignIn().IsFullySignedIn());
  EXPECT_FALSE(Hub->StillRenderJob.OutputFile.has_value());
  // The movie job must still carry its own type after the jobs are reset, not merely that of a
  // default job.
  EXPECT_EQ(Hub->MovieRenderJob.Type, ERenderJobTypeEnum::RT_MOVIE);
  EXPECT_TRUE(Hub->BatchRenderJobs.empty());
  // The default level goes back to a read-only state without the model file set above.
  const FKelvoSettings Default = Hub->GetSettings(ESettingsLevelEnum::SL_Default);
  EXPECT_TRUE(Default.bReadOnly);
  EXPECT_FALSE(Default.ModelFile.has_value());
  EXPECT_TRUE(Hub->GetPackRows().AreSceneRowsStale() && Hub->GetPackRows().AreHdrRowsStale() &&
              Hub->GetPackRows().AreMaterialRowsStale() && Hub->GetPackRows().ArePacksStale());

  Lines().clear();
  Hub->SignUserOut();
  EXPECT_TRUE(Lines().empty()) << "signing out while signed out does nothing";
}

TEST_F(HubTest, EmptyOrRepeatedTokenQuits) {
  struct Case {
    const char* Token;
    bool bQuits;
  };
  // The hub already holds "abc". An empty token quits, "ABC" quits because it is the same token
  // when case is ignored, and "abd" differs in its last letter and is accepted.
  for (const Case& C : {Case{"", true}, Case{"ABC", true}, Case{"abd", false}}) {
    SCOPED_TRACE(C.Token);
    // Each case has its own engine, so an exit requested by one case cannot be seen by the next,
    // and the held ID starts afresh.
    FKelvoTestEngine Local("", ATestKelvoGameMode::StaticClass());
    ASSERT_TRUE(Local.Started());
    // Written directly, because going through SignUserIn would already run the check under test.
    FKelvoSubsystemTestAccess::UserID(*Local.Hub()) = "abc";
    Local.Hub()->SignUserIn(C.Token);
    EXPECT_EQ(GEngine()->IsExitRequested(), C.bQuits);
    // A refused token must not replace the held one: the ID stays "abc" in both quitting cases.
    EXPECT_EQ(Local.Hub()->GetSignIn().GetUserID(), C.bQuits ? "abc" : "abd");
  }
}

TEST_F(HubTest, SelectionTogglesAndIgnoresEmptyDeselect) {
  UObject* A = NewObject<UHubEventLog>(Hub, FName("A"));
  UObject* B = NewObject<UHubEventLog>(Hub, FName("B"));
  // Nothing is selected yet, so this deselect changes nothing and logs no line.
  Hub->SetSelectedObject(nullptr);
  Hub->SetSelectedObject(A);
  Hub->SetSelectedObject(B);
  // Selecting the object that is already selected deselects it. The four calls therefore give
  // three lines, the last from B to null.
  Hub->SetSelectedObject(B);
  EXPECT_EQ(Lines(),
            (std::vector<FString>{"SelectionChanged(null,A)", "SelectionChanged(A,B)", "SelectionChanged(B,null)"}));
  EXPECT_EQ(Hub->GetSelectedObject(), nullptr);
}

TEST_F(HubTest, ModeChangesSaveOnlyWhenLeavingAnEditor) {
  FKelvoSubsystemTestAccess::SignIn(*Hub).SetUserUID("uid");
  Hub->MarkFullySignedIn();
  // The hub is already in this mode, so the call logs neither a save nor a change. Entering
  // Mode_Material then logs only 0 to 4, and leaving it logs the save before 4 to 0.
  Hub->SetMode(EKelvoModeEnum::Mode_Default);
  Hub->SetMode(EKelvoModeEnum::Mode_Material);
  Hub->SetMode(EKelvoModeEnum::Mode_Default);
  EXPECT_EQ(Lines(), (std::vector<FString>{"ModeChanged(0,4)", "SaveSettings", "ModeChanged(4,0)"}));

  Lines().clear();
  // Cleared directly, so that the same two mode changes can be repeated with this flag as the
  // difference.
  FKelvoSubsystemTestAccess::FullySignedIn(*Hub) = false;
  Hub->SetMode(EKelvoModeEnum::Mode_Material);
  Hub->SetMode(EKelvoModeEnum::Mode_Default);
  EXPECT_EQ(Lines(), (std::vector<FString>{"ModeChanged(0,4)", "ModeChanged(4,0)"}))
      << "no profile save before the user is fully signed in";
}

TEST_F(HubTest, ShowLightsCompositesOnlyOnChange) {
  EXPECT_TRUE(Hub->GetShowLights()) << "the neutral composition base shows the lights";
  // The first call turns the composed value from true to false and fires the event; the second
  // finds it false already and fires nothing.
  Hub->SetShowLights(false, ESettingsLevelEnum::SL_User);
  Hub->SetShowLights(false, ESettingsLevelEnum::SL_User);
  EXPECT_EQ(Lines(), (std::vector<FString>{"SettingsChanged"}));
  EXPECT_FALSE(Hub->GetShowLights());
}

TEST_F(HubTest, CompositionConsumesCommandLineAndSettingsFileScalars) {
  Hub->AccessLevel(ESettingsLevelEnum::SL_User).ModelFile = "user.glb";
  Hub->AccessLevel(ESettingsLevelEnum::SL_SettingsFile).ModelFile = "file.glb";
  Hub->AccessLevel(ESettingsLevelEnum::SL_CommandLine).CurrentLightRig = "Pack:Rig";
  // The settings file wins over the user level, so "file.glb" is composed. The same composition
  // uses up its inputs: the command-line level is removed, and the settings-file level loses its
  // model file.
  Hub->CompositeSettings();
  EXPECT_EQ(Hub->CompositedSettings.ModelFile.value_or(""), "file.glb");
  EXPECT_EQ(Hub->CompositedSettings.CurrentLightRig.value_or(""), "Pack:Rig");
  EXPECT_FALSE(Hub->HasLevel(ESettingsLevelEnum::SL_CommandLine));
  EXPECT_FALSE(Hub->AccessLevel(ESettingsLevelEnum::SL_SettingsFile).ModelFile.has_value());

  Hub->CompositeSettings();
  EXPECT_EQ(Hub->CompositedSettings.ModelFile.value_or(""), "user.glb");
  // The fallback "unset" tells a missing value from an empty one: the rig ID must be present and
  // empty once the command line's choice is used up.
  EXPECT_EQ(Hub->CompositedSettings.CurrentLightRig.value_or("unset"), "");
}

TEST_F(HubTest, AutomatedRunComposesWithoutApplyingUntilStarted) {
  FKelvoSubsystemTestAccess::SetAutomated(*Hub, true);
  // In an automated run that has not started, composing must not announce the settings. Once the
  // started flag is set, the same call fires the event.
  Hub->CompositeSettings();
  EXPECT_TRUE(Lines().empty());
  FKelvoSubsystemTestAccess::SetAutomatedRenderingStarted(*Hub, true);
  Hub->CompositeSettings();
  EXPECT_EQ(Lines(), (std::vector<FString>{"SettingsChanged"}));
}

TEST_F(HubTest, QuadLayoutAddsPlayersUpToFourAndSingleLayoutsRemoveThem) {
  UGameInstance* GameInstance = Engine.GetLoop().GetGameInstance();
  Hub->SetViewportLayout(Engine.GetWorld(), EViewportLayoutEnum::VL_Quad);
  EXPECT_EQ(GameInstance->GetNumLocalPlayers(), 4);
  // Four is the total, not the number added: repeating the quad layout must not add players again.
  Hub->SetViewportLayout(Engine.GetWorld(), EViewportLayoutEnum::VL_Quad);
  EXPECT_EQ(GameInstance->GetNumLocalPlayers(), 4);
  Hub->SetViewportLayout(Engine.GetWorld(), EViewportLayoutEnum::VL_Perspective);
  EXPECT_EQ(GameInstance->GetNumLocalPlayers(), 1);
  EXPECT_EQ(Hub->GetViewportLayout(), EViewportLayoutEnum::VL_Perspective);

  // The player count stays at 1 from the step before, because without a world only the stored
  // layout changes.
  Hub->SetViewportLayout(nullptr, EViewportLayoutEnum::VL_Quad);
  EXPECT_EQ(Hub->GetViewportLayout(), EViewportLayoutEnum::VL_Quad) << "stored even without a world";
  EXPECT_EQ(GameInstance->GetNumLocalPlayers(), 1);
}

TEST_F(HubTest, TheContentReadsThePureGettersByName) {
  FKelvoSubsystemTestAccess::SetAutomated(*Hub, true);
  FKelvoSubsystemTestAccess::SetCloudMachine(*Hub, true);
  // The lights already show by default, so this changes nothing in the composed value; the last
  // check proves that the user level stores it all the same.
  Hub->SetShowLights(true, ESettingsLevelEnum::SL_User);
  // A by-name call returns an optional. An empty one equals no plain value, so even the
  // comparisons with false or nullptr fail if the call gives no result.
  EXPECT_EQ(Hub->CallFunctionByName<UKelvoSubsystem*()>("Get"), Hub);
  EXPECT_EQ(Hub->CallFunctionByName<bool()>("IsAutomatedRendering"), true);
  EXPECT_EQ(Hub->CallFunctionByName<bool()>("IsRunningCloudMachine"), true);
  // False because of the cloud flag set above; the automated flag does not affect it, as the next
  // test shows.
  EXPECT_EQ(Hub->CallFunctionByName<bool()>("IsAutoLoginAllowed"), false);
  EXPECT_EQ(Hub->CallFunctionByName<bool()>("GetShowLights"), true);
  EXPECT_EQ(Hub->CallFunctionByName<bool()>("IsWithPathTracing"), false);
  EXPECT_EQ(Hub->CallFunctionByName<bool()>("IsWithEditor"), false);
  EXPECT_EQ(Hub->CallFunctionByName<bool()>("IsRayTracingEnabled"), IsMoviePipelinePathTracerAvailable());
  EXPECT_EQ(Hub->CallFunctionByName<ASubjectActor*()>("GetCurrentSubject"), nullptr);
  EXPECT_EQ(Hub->CallFunctionByName<FString()>("GetCurrentModelFileName"), FString());
  EXPECT_EQ(Hub->CallFunctionByName<EViewportLayoutEnum()>("GetViewportLayout"), Hub->GetViewportLayout());
  const auto Level =
      Hub->CallFunctionByName<FKelvoSettings(ESettingsLevelEnum)>("GetSettings", ESettingsLevelEnum::SL_User);
  ASSERT_TRUE(Level.has_value());
  EXPECT_EQ(Level->ShowLights, std::optional<bool>(true));
}

// Each flag is set alone, so a getter bound to the wrong member shows.
TEST_F(HubTest, EachPureGetterByNameAnswersAsItsOwnCall) {
  struct FState {
    const char* Name;
    bool bAutomated, bStarted, bCloud;
  };
  const FState States[] = {
      {"nothing set", false, false, false},
      {"automated", true, false, false},
      {"automated and started", false, true, false},
      {"cloud machine", false, false, true},
  };
  for (const FState& State : States) {
    SCOPED_TRACE(State.Name);
    // All three flags are written on each pass, so none is left over from the previous row.
    FKelvoSubsystemTestAccess::SetAutomated(*Hub, State.bAutomated);
    FKelvoSubsystemTestAccess::SetAutomatedRenderingStarted(*Hub, State.bStarted);
    FKelvoSubsystemTestAccess::SetCloudMachine(*Hub, State.bCloud);
    EXPECT_EQ(Hub->CallFunctionByName<bool()>("IsAutomatedRendering"), State.bAutomated);
    EXPECT_EQ(Hub->CallFunctionByName<bool()>("HasAutomatedRenderingStarted"), State.bStarted);
    EXPECT_EQ(Hub->CallFunctionByName<bool()>("IsRunningCloudMachine"), State.bCloud);
    EXPECT_EQ(Hub->CallFunctionByName<bool()>("IsAutoLoginAllowed"), !State.bCloud);
  }

  FKelvoSubsystemTestAccess::SetCurrentSceneRowName(*Hub, FName("SceneHDR:HDR"));
  EXPECT_EQ(Hub->CallFunctionByName<FName()>("GetCurrentSceneRowName"), FName("SceneHDR:HDR"));
  UObject* Picked = NewObject<UHubEventLog>(Hub);
  Hub->SetSelectedObject(Picked);
  EXPECT_EQ(Hub->CallFunctionByName<UObject*()>("GetSelectedObject"), Picked);
  EXPECT_EQ(Hub->CallFunctionByName<FText()>("GetVersionText"), UKelvoSubsystem::GetVersionText());
  EXPECT_FALSE(UKelvoSubsystem::GetVersionText().ToString().empty());
  FBox Box;
  // A box that holds no point is not valid; one added point makes it valid, although its extent is
  // still zero.
  EXPECT_EQ(Hub->CallFunctionByName<bool(const FBox&)>("IsValid", Box), false);
  Box += FVector(1, 2, 3);
  EXPECT_EQ(Hub->CallFunctionByName<bool(const FBox&)>("IsValid", Box), true);
  EXPECT_EQ(Hub->CallFunctionByName<bool()>("IsRayTracingEnabled"), true) << "these tests run where Embree opens";
}

TEST(HubNameTest, SortNamesByTextIgnoringCaseThenNumber) {
  std::vector<FName> Names{"cherry", "Light_10", "apple", "Light_2", "Banana"};
  // Ignoring case puts "Banana" between "apple" and "cherry". Number suffixes compare as numbers,
  // so Light_2 comes before Light_10, where plain text order would reverse them.
  UKelvoSubsystem::SortNames(Names);
  std::vector<FString> Texts;
  for (const FName& N : Names) Texts.push_back(N.ToString());
  EXPECT_EQ(Texts, (std::vector<FString>{"apple", "Banana", "cherry", "Light_2", "Light_10"}));

  // The content sorts its own array in place, through the name.
  std::vector<FName> FromContent{"Banana", "cherry", "apple"};
  UKelvoSubsystem* Hub = NewObject<UKelvoSubsystem>();
  // The signature takes a non-const reference, so the by-name call has to pass on the caller's own
  // array; sorting a copy would leave FromContent unchanged.
  ASSERT_TRUE(Hub->CallFunctionByName<void(std::vector<FName>&)>("SortNames", FromContent));
  EXPECT_EQ(FromContent, (std::vector<FName>{"apple", "Banana", "cherry"}));
}

TEST(HubNameTest, NameToDisplayText) {
  struct Case {
    const char* Name;
    bool bIsBool;
    const char* Display;
  };
  // The leading "b" is dropped only when the name is said to be a bool; otherwise it becomes a
  // word, "B". A run of capitals such as "HDR" stays together, and an underscore becomes a space
  // with the next word capitalized.
  for (const Case& C : {Case{"bShowLights", true, "Show Lights"}, Case{"bShowLights", false, "B Show Lights"},
                        Case{"CurrentHDR", false, "Current HDR"}, Case{"max_volume", false, "Max Volume"}}) {
    EXPECT_EQ(UKelvoSubsystem::NameToDisplayText(C.Name, C.bIsBool).ToString(), C.Display) << C.Name;
    const std::optional<FText> ByName = NewObject<UKelvoSubsystem>()->CallFunctionByName<FText(const FName&, bool)>(
        "NameToDisplayText", FName(C.Name), C.bIsBool);
    ASSERT_TRUE(ByName.has_value()) << C.Name;
    EXPECT_EQ(ByName->ToString(), C.Display) << C.Name;
  }
}

}  // namespace
