/*
 * Drives the hub's sessions through their whole life: snapshot, update, delete and load, then the
 * removal of user presets and the saving of scene settings. Most tests act on the hub directly and
 * read the outcome in two places, the hub's own state and the ordered scene log. Taking the log
 * empties it, so a test clears it after its set-up and then compares just the entries its own
 * calls caused. Levels stream in on a tick, so steps that need a loaded scene must tick after the
 * composition.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <vector>

#include "engine/framework/LevelStreaming.h"
#include "engine/json/JsonValue.h"
#include "session/KelvoSubsystem.h"
#include "session/tests/KelvoSubsystemTestAccess.h"
#include "session/presets/CameraPreset.h"
#include "session/presets/KelvoAnimation.h"
#include "session/presets/KelvoLightRig.h"
#include "session/presets/KelvoPresetBase.h"
#include "session/tests/KelvoTestEngine.h"
#include "session/tests/SceneTestPack.h"

namespace {

using kelvo::test::ATestSceneScript;
using kelvo::test::ATestSessionController;
using kelvo::test::SceneTest;

// Accepts 32 hexadecimal digits with the letters in upper case, so a form with dashes, braces or
// lower-case letters fails.
bool IsGuidText(const FString& Id) {
  if (Id.size() != 32) return false;
  // The cast matters because the cctype functions are undefined for negative values, which a plain
  // char can hold.
  for (char C : Id)
    if (!std::isxdigit(static_cast<unsigned char>(C)) || std::islower(static_cast<unsigned char>(C))) return false;
  return true;
}

class SessionTest : public SceneTest {
 protected:
  // The scene of the first row shown, so that the snapshot has a scene.
  void ShowFirstScene() {
    // Order matters: the composition picks the scene, the tick streams its level in, and the log
    // is emptied last so that a test starts without these events.
    Hub->CompositeSettings();
    Tick();
    TakeLog();
  }
  // Looks the preset up afresh on each call. An unknown id gives settings without presets, so the
  // result is then null.
  UCameraPreset* SessionPreset(const FString& Id) const {
    return Hub->GetSessionFromID(Id).CameraPresets.FindRef("SessionCamPreset");
  }
};

TEST_F(SessionTest, ANewSessionSnapshotsTheWorkingState) {
  ShowFirstScene();
  // An empty name is refused: the returned id is empty, no session is added and, as the log check
  // below shows, no event is sent.
  EXPECT_EQ(Hub->CreateNewSession(""), "");
  EXPECT_TRUE(Hub->GetSessions().IsEmpty());

  // Names need not be unique. Both calls say Look, yet each gives its own id and its own row.
  const FString First = Hub->CreateNewSession("Look");
  const FString Second = Hub->CreateNewSession("Look");
  EXPECT_TRUE(IsGuidText(First)) << First;
  EXPECT_NE(First, Second);
  EXPECT_EQ(Hub->GetSessions().Num(), 2u);
  EXPECT_EQ(TakeLog(), (std::vector<FString>{"SettingsChanged", "SettingsChanged"}));

  const FKelvoSettings Session = Hub->GetSessionFromID(First);
  EXPECT_TRUE(Session.bReadOnly);
  EXPECT_EQ(Session.Name, FString("Look"));
  EXPECT_EQ(Session.ModelFile, FString("")) << "set and empty without a subject";
  EXPECT_EQ(Session.CurrentScene, FName("TestScenes:Studio"));
  EXPECT_EQ(Session.CurrentHDR, FName("SceneHDR:Grey"));
  // These two are set to the empty text, which differs from ShowLights below, a field that the
  // snapshot leaves unset.
  EXPECT_EQ(Session.CurrentLightRig, FString(""));
  EXPECT_EQ(Session.CurrentAnimation, FString(""));
  EXPECT_FALSE(Session.ShowLights.has_value());
  EXPECT_EQ(Session.CameraPresets.Num(), 1u);
  const UCameraPreset* Preset = SessionPreset(First);
  ASSERT_NE(Preset, nullptr);
  EXPECT_EQ(Preset->GetOuter(), Hub);
  EXPECT_EQ(Preset->Name, "SessionCamPreset");
  EXPECT_TRUE(Preset->bUserDefined);
  // These are the values the test controller reports as current, so the preset holds the camera as
  // it was at creation.
  EXPECT_EQ(Preset->Values, (std::vector<float>{1, 2, 3}));
  EXPECT_TRUE(Preset->bAutoFocus);
  EXPECT_FALSE(Preset->bSmartOrigin);
  // Each session owns a separate preset object; with a shared one, updating one session would also
  // move the other's camera.
  EXPECT_NE(SessionPreset(Second), Preset);
}

TEST_F(SessionTest, UpdatesChangeTheHeldSessionAndIgnoreUnknownIds) {
  ShowFirstScene();
  const FString Id = Hub->CreateNewSession("Look");
  UCameraPreset* Preset = SessionPreset(Id);
  Hub->SetCurrentScene("TestScenes:Cyclorama");
  // From here the controller reports two values instead of three, so an update that takes the
  // camera again shows as 4, 5.
  ATestSessionController::CurrentValues = {4, 5};
  TakeLog();

  // An unknown id must neither send an event nor create a session under that id.
  Hub->UpdateSession("no-such-session");
  Hub->UpdateSessionModel("no-such-session", "x.glb");
  EXPECT_TRUE(TakeLog().empty());
  EXPECT_EQ(Hub->GetSessions().Num(), 1u);

  Hub->UpdateSession(Id);
  FKelvoSettings Session = Hub->GetSessionFromID(Id);
  EXPECT_EQ(Session.Name, FString("Look"));
  EXPECT_EQ(Session.CurrentScene, FName("TestScenes:Cyclorama"));
  EXPECT_EQ(SessionPreset(Id), Preset) << "the session's preset is updated in place";
  // Preset was fetched before the update, so the new values seen through it prove that the same
  // object was changed.
  EXPECT_EQ(Preset->Values, (std::vector<float>{4, 5}));

  Hub->UpdateSessionModel(Id, "");
  EXPECT_EQ(Hub->GetSessionFromID(Id).ModelFile, FString(""));
  Hub->UpdateSessionModel(Id, "/models/chair.glb");
  EXPECT_EQ(Hub->GetSessionFromID(Id).ModelFile, FString("/models/chair.glb"));
  // One entry for UpdateSession and one for each model update with a known id, including the one
  // that sets an empty path.
  EXPECT_EQ(TakeLog(), (std::vector<FString>{"SettingsChanged", "SettingsChanged", "SettingsChanged"}));

  // A session whose preset went missing gets a new one.
  Hub->Sessions.Find(Id)->CameraPresets.Empty();
  Hub->UpdateSession(Id);
  ASSERT_NE(SessionPreset(Id), nullptr);
  EXPECT_EQ(SessionPreset(Id)->Values, (std::vector<float>{4, 5}));
}

TEST_F(SessionTest, DeleteReportsWhetherItHeldTheSession) {
  const FString Id = Hub->CreateNewSession("Look");
  TakeLog();
  EXPECT_FALSE(Hub->DeleteSession("no-such-session"));
  EXPECT_EQ(Hub->GetSessions().Num(), 1u);
  EXPECT_TRUE(Hub->DeleteSession(Id));
  EXPECT_TRUE(Hub->GetSessions().IsEmpty());
  EXPECT_FALSE(Hub->DeleteSession(Id));
  // Three delete calls give three events, although two of them found no session and returned
  // false.
  EXPECT_EQ(TakeLog(), (std::vector<FString>{"SettingsChanged", "SettingsChanged", "SettingsChanged"}));

  // Looking up a deleted id still gives a settings object: read-only, without a name and without
  // presets.
  const FKelvoSettings Missing = Hub->GetSessionFromID(Id);
  EXPECT_TRUE(Missing.bReadOnly);
  EXPECT_FALSE(Missing.Name.has_value());
  EXPECT_TRUE(Missing.CameraPresets.IsEmpty());
}

TEST_F(SessionTest, LoadingASessionAppliesItsCameraOnceItsSceneIsShown) {
  ShowFirstScene();
  const FString Id = Hub->CreateNewSession("Look");
  // The session now names another scene than the one shown, so loading it has to wait for a level
  // to stream in.
  Hub->Sessions.Find(Id)->CurrentScene = FName("TestScenes:Cyclorama");
  FKelvoSettings& User = Level(ESettingsLevelEnum::SL_User);
  // The user's own name and preset must survive the load: neither the session's name Look nor its
  // SessionCamPreset may end up in the user level.
  User.Name = "Me";
  auto* Mine = NewObject<UCameraPreset>(Hub);
  User.CameraPresets.Add("Mine", Mine);
  // The live camera now differs from the stored one. Applying 1 2 3 below therefore proves that
  // the values come from the session.
  ATestSessionController::CurrentValues = {7, 8, 9};
  TakeLog();

  Hub->LoadSession("no-such-session");
  EXPECT_TRUE(TakeLog().empty());
  EXPECT_TRUE(Hub->GetPendingSessionCameraPresetID().empty());

  Hub->LoadSession(Id);
  const FKelvoSettings& After = Level(ESettingsLevelEnum::SL_User);
  EXPECT_EQ(After.CurrentScene, FName("TestScenes:Cyclorama"));
  EXPECT_EQ(After.ModelFile, FString(""));
  EXPECT_EQ(After.Name, FString("Me"));
  EXPECT_EQ(After.CameraPresets.Num(), 1u);
  EXPECT_EQ(After.CameraPresets.FindRef("Mine"), Mine);
  EXPECT_EQ(Hub->GetPendingSessionCameraPresetID(), Id);
  EXPECT_EQ(TakeLog(), (std::vector<FString>{"SettingsChanged"})) << "the camera waits for the scene";

  Tick();
  // The camera is set before the scene change is announced, and the pending id is cleared in the
  // same tick.
  EXPECT_EQ(TakeLog(), (std::vector<FString>{"SetCameraPresetValues(1 2 3 - immediate focus)", "SceneChanged"}));
  EXPECT_TRUE(Hub->GetPendingSessionCameraPresetID().empty());
}

TEST_F(SessionTest, TheSessionCameraIsAppliedOnlyWhenTheSessionHasOne) {
  const FString Id = Hub->CreateNewSession("Look");
  TakeLog();
  // Called directly, the preset is applied at once, with no scene shown and no tick.
  Hub->LoadSessionCameraPreset(Id);
  EXPECT_EQ(TakeLog(), (std::vector<FString>{"SetCameraPresetValues(1 2 3 - immediate focus)"}));

  Hub->LoadSessionCameraPreset("no-such-session");
  // A null preset under the right name is a separate case from a missing entry, which is tried
  // next; both must leave the camera alone.
  Hub->Sessions.Find(Id)->CameraPresets.Add("SessionCamPreset", nullptr);
  Hub->LoadSessionCameraPreset(Id);
  Hub->Sessions.Find(Id)->CameraPresets.Empty();
  Hub->LoadSessionCameraPreset(Id);
  EXPECT_TRUE(TakeLog().empty());
}

TEST(SessionWithoutKelvoPawnTest, ThePendingCameraIsDroppedSilently) {
  kelvo::test::FKelvoTestEngine Engine;
  ASSERT_TRUE(Engine.Started()) << Engine.GetStartError();
  UKelvoSubsystem* Hub = Engine.Hub();
  const FString Id = Hub->CreateNewSession("Look");
  Hub->LoadSession(Id);
  // No tick runs before this check, so the load itself must already have cleared the pending id.
  EXPECT_TRUE(Hub->GetPendingSessionCameraPresetID().empty());
}

TEST_F(SessionTest, RemovingUserPresetsClearsTheCurrentIdItNames) {
  struct FCase {
    EKelvoPresetType Type;
    std::vector<FString> Ids;
    const char* Current;       // the user level's current id of that kind
    const char* CurrentAfter;  // null: the field is left unset
    std::size_t PresetsLeft;
  };
  // Ids match without regard to case: ANIM-A removes anim-a, leaves one animation and sets the
  // current id from anim-a to empty. Removing anim-b leaves that current id alone. An empty list
  // removes nothing, so both rigs stay, and an unknown id beside view-a is skipped, leaving one
  // view.
  const FCase Cases[] = {
      {EKelvoPresetType::AnimPreset, {"ANIM-A"}, "anim-a", "", 1},
      {EKelvoPresetType::AnimPreset, {"anim-b"}, "anim-a", "anim-a", 1},
      {EKelvoPresetType::LightRigPreset, {"rig-a", "rig-b"}, "Rig-B", "", 0},
      {EKelvoPresetType::LightRigPreset, {}, "rig-a", "rig-a", 2},
      {EKelvoPresetType::ViewPreset, {"view-a", "unknown"}, nullptr, nullptr, 1},
  };
  for (const FCase& Case : Cases) {
    // Starts each case from empty levels, so that presets and current ids of the case before do
    // not count.
    FKelvoSubsystemTestAccess::SettingsLevels(*Hub).Clear();
    FKelvoSettings& User = Level(ESettingsLevelEnum::SL_User);
    User.Animations.Add("anim-a", NewObject<UKelvoAnimation>(Hub));
    User.Animations.Add("anim-b", NewObject<UKelvoAnimation>(Hub));
    User.LightRigs.Add("rig-a", NewObject<UKelvoLightRig>(Hub));
    User.LightRigs.Add("rig-b", NewObject<UKelvoLightRig>(Hub));
    User.CameraPresets.Add("view-a", NewObject<UCameraPreset>(Hub));
    User.CameraPresets.Add("view-b", NewObject<UCameraPreset>(Hub));
    // A reference, so the assignment below writes into the user level. View presets fall to the
    // light rig field, which that case merely expects to stay unset.
    TOptional<FString>& Current =
        Case.Type == EKelvoPresetType::AnimPreset ? User.CurrentAnimation : User.CurrentLightRig;
    if (Case.Current) Current = FString(Case.Current);

    Hub->RemoveUserPresets(Case.Type, Case.Ids);
    const FKelvoSettings& After = Level(ESettingsLevelEnum::SL_User);
    const std::size_t Left = Case.Type == EKelvoPresetType::AnimPreset       ? After.Animations.Num()
                             : Case.Type == EKelvoPresetType::LightRigPreset ? After.LightRigs.Num()
                                                                             : After.CameraPresets.Num();
    EXPECT_EQ(Left, Case.PresetsLeft) << Case.Current;
    const TOptional<FString>& CurrentAfter =
        Case.Type == EKelvoPresetType::AnimPreset ? After.CurrentAnimation : After.CurrentLightRig;
    // A cleared id is set and empty, not unset, so the two outcomes need different checks.
    if (Case.CurrentAfter)
      EXPECT_EQ(CurrentAfter, FString(Case.CurrentAfter)) << Case.Current;
    else
      EXPECT_FALSE(CurrentAfter.has_value());
  }
  EXPECT_TRUE(TakeLog().empty()) << "no event, no composition";
}

TEST_F(SessionTest, SceneSettingsAreSavedOnlyWhenTheLoadedScriptSaysSo) {
  Hub->SaveSceneSettings();
  EXPECT_TRUE(Level(ESettingsLevelEnum::SL_User).Scenes.IsEmpty()) << "no scene yet";

  Hub->CompositeSettings();
  // The composition has chosen a scene, but without a tick no level script is there to ask.
  Hub->SaveSceneSettings();
  EXPECT_TRUE(Level(ESettingsLevelEnum::SL_User).Scenes.IsEmpty()) << "the level is not loaded yet";

  Tick();
  const TSharedPtr<FJsonObject> Kept = kelvo::json::ParseObject(R"({"Kept": 1})");
  Level(ESettingsLevelEnum::SL_User).Scenes.Add("TestScenes:Studio", *Kept);
  // With Save answering false, the stored object must stay exactly as it was, whatever the script
  // wrote.
  ATestSceneScript::bSaveResult = false;
  Hub->SaveSceneSettings();
  EXPECT_EQ(kelvo::json::WriteCondensed(*Level(ESettingsLevelEnum::SL_User).Scenes.Find("TestScenes:Studio")),
            R"({"Kept":1})");

  ATestSceneScript::bSaveResult = true;
  Hub->SaveSceneSettings();
  // The script's output is merged into the stored object: Kept survives and Written joins it under
  // the same scene key.
  EXPECT_EQ(kelvo::json::WriteCondensed(*Level(ESettingsLevelEnum::SL_User).Scenes.Find("TestScenes:Studio")),
            R"({"Kept":1,"Written":true})");
  EXPECT_EQ(Level(ESettingsLevelEnum::SL_User).Scenes.Num(), 1u);

  // A script without a Save event stores nothing.
  Hub->SetCurrentScene("TestScenes:Plain");
  // The tick loads the new scene's level; without it the save would find no script and the check
  // below would prove nothing.
  Tick();
  Hub->SaveSceneSettings();
  EXPECT_FALSE(Level(ESettingsLevelEnum::SL_User).Scenes.Contains("TestScenes:Plain"));
}

}  // namespace
