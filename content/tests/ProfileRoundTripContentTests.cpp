// What a session saves to the account, the next sign-in reads back: against
// the account service double, which keeps the profile as it is sent, one
// hub signs in, changes its state, saves, and a fresh hub that signs in
// again must hold the same identity, rows, levels, counters, jobs and
// sessions.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include <nlohmann/json.hpp>

#include "content/KelvoContent.h"
#include "content/ui/ContentScreens.h"
#include "engine/framework/Engine.h"
#include "engine/framework/PlayerController.h"
#include "engine/framework/World.h"
#include "engine/widgets/CommonWidgets.h"
#include "session/KelvoSubsystem.h"
#include "session/Serializer.h"
#include "session/errors/ErrorManager.h"
#include "session/presets/CameraPreset.h"
#include "session/presets/KelvoLightRig.h"
#include "session/tests/KelvoTestEngine.h"
#include "engine/core/testing/ScopedEnv.h"
#include "tools/account-service/testing/AccountServiceProcess.h"

namespace {

using kelvo::test::FKelvoTestEngine;

constexpr const char* Email = "ada@example.test";
constexpr const char* Token = "tok-ada";

// Everything of the hub that a profile carries, as one text: the body the
// hub would save (its clock-driven TotalTime left out), the identity, the
// rows the identity gives, and the HDR adjustment the user level holds.
FString HubState(UKelvoSubsystem& Hub) {
  // The strong pointer keeps the serializer alive until the text has been taken from it.
  TStrongObjectPtr<USerializer> Body(NewObject<USerializer>());
  Hub.SaveUserSettings(Body.Get());
  FString Text = Body->ToString();
  // Cuts from the key up to the next carriage return and leaves that return in place, so the lines
  // around it stay whole. This counts on the serializer ending the entry with '\r': if none
  // followed, the rest of the body would be cut too. A body with no such key passes unchanged.
  if (const std::size_t At = Text.find("\"TotalTime\""); At != FString::npos) Text.erase(At, Text.find('\r', At) - At);
  Text += "\nuid=" + Hub.GetSignIn().GetUserUID() + " company=" + Hub.GetSignIn().GetUserCompany();
  // The test searches the text for the exact label "scene rows=0", so a change to this format has
  // to be made there too.
  Text += kelvo::str::Printf("\nscene rows=%zu hdr rows=%zu", Hub.GetSceneRows().Num(), Hub.GetHDRIRows().Num());
  FHdrRow Studio;
  // The line is added only when the row is found, so a hub that lost the row differs from one that
  // has it. An adjusted intensity of 2.5 prints as "studio intensity=2.5".
  if (Hub.GetHdrRow("SceneHDR:Studio", Studio)) Text += kelvo::str::Printf("\nstudio intensity=%g", Studio.Intensity);
  return Text;
}

// Runs engine frames until the condition holds or 60 seconds have passed. The condition is tested
// before the first frame, so one that already holds costs no tick, and once more at the end, so
// one met by the last tick still counts. The sleep leaves the service, which runs as its own
// process, time to answer between frames.
bool TickUntil(FKelvoTestEngine& Engine, const std::function<bool()>& Done) {
  const auto GiveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!Done() && std::chrono::steady_clock::now() < GiveUp) {
    Engine.GetLoop().Tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return Done();
}

// Signs the user in through the log-in screen, as a session does.
void LogInThroughTheScreen(FKelvoTestEngine& Engine) {
  UKelvoSubsystem* Hub = Engine.Hub();
  // The address and password have to match the user entry the service was started with, in the
  // fixture and in the test without a uid alike.
  Hub->EnterCredentials(Email, "pw");
  // A failed ASSERT leaves only this function, not the test that called it. Callers therefore wrap
  // the call in ASSERT_NO_FATAL_FAILURE, or they would go on with a hub that is not signed in.
  auto* PC = Cast<ABP_KelvoPC>(Engine.GetWorld()->GetFirstPlayerController());
  ASSERT_NE(PC, nullptr);
  auto* LogIn = Cast<UWBP_LogIn>(PC->GetLogInWidget());
  ASSERT_NE(LogIn, nullptr);
  ASSERT_TRUE(LogIn->OnAutoLogin());
  ASSERT_TRUE(TickUntil(Engine, [Hub] { return Hub->GetSignIn().IsFullySignedIn(); })) << "the sign-in never ended";
}

// Holds one service process for the whole test, while the test body starts and ends engines
// against it. The account thus outlives each engine, which is what lets a second sign-in read what
// the first one saved. Members are built in the order they are declared: the users, the service
// started with them, then the environment variables that point at it.
class ProfileRoundTripTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { kelvo::content::RegisterContent(); }

  void SetUp() override { ASSERT_TRUE(Service.Started()) << Service.GetError(); }

  // Counts the requests the service has received on the profile path; each comparison adds 0 or 1.
  // The total covers the whole life of the service, so callers compare two readings and not the
  // number itself.
  std::size_t ProfileSaves() const {
    std::size_t Saves = 0;
    for (const nlohmann::json& Request : Service.Requests()) Saves += Request["path"] == "/auth/profile";
    return Saves;
  }

  // Signs the remembered user in, then lets the sign-in's scene stream in
  // over a few frames.
  static void SignIn(FKelvoTestEngine& Engine) {
    ASSERT_NO_FATAL_FAILURE(LogInThroughTheScreen(Engine));
    for (int Frame = 0; Frame < 60; ++Frame) Engine.GetLoop().Tick();
  }

  // Saves the hub's profile and waits until the service has it.
  void Save(FKelvoTestEngine& Engine) {
    // Read before the save is asked for. The service remembers the saves of earlier cases, so
    // after one earlier save the wait must end at two, not at the one already there.
    const std::size_t Before = ProfileSaves();
    Engine.Hub()->SaveUserSettingsToFirebase();
    ASSERT_TRUE(TickUntil(Engine, [&] { return ProfileSaves() > Before; })) << "no profile save arrived";
    // The reply is read on a later frame.
    for (int Frame = 0; Frame < 20; ++Frame) Engine.GetLoop().Tick();
  }

  // The profile starts with a company, a uid and a still counter of 4, so even the case that
  // changes nothing has values to carry round. The uid and company here are the ones the test
  // later looks for as "uid=uid-ada company=Acme".
  const nlohmann::json Users = {
      {"users", nlohmann::json::array({{{"email", Email},
                                        {"password", "pw"},
                                        {"token", Token},
                                        {"uid", "uid-ada"},
                                        {"profile",
                                         {{"usrSettings",
                                           {{"uid", "uid-ada"},
                                            {"Company", "Acme"},
                                            {"Analytics", {{"StillRenders", 4}, {"LastSeen", "2026-12-01"}}}}}}}}})}};
  kelvo::test::FAccountServiceProcess Service{Users};
  // Declared after the service because both values are asked of it, and set before an engine
  // exists, since the test body creates its engines later.
  const kelvo::test::FScopedEnv BaseUrl{"KELVO_ACCOUNT_API_BASE_URL", Service.BaseUrl().c_str()};
  const kelvo::test::FScopedEnv CaFile{"KELVO_HTTP_CA_FILE", Service.CaFile().c_str()};
};

// The cases share one service, so they build on each other: the profile saved by one case is what
// the next one signs in to. The counters case, for example, starts from the light rig and scenes
// added before it. Reordering the cases changes where each begins, though the comparison within a
// case still holds.
TEST_F(ProfileRoundTripTest, WhatASessionSavesTheNextSignInReadsBack) {
  struct FCase {
    const char* What;
    std::function<void(UKelvoSubsystem&)> Change;
  };
  const FCase Cases[] = {
      {"the profile as it came", [](UKelvoSubsystem&) {}},
      {"the user level",
       [](UKelvoSubsystem& Hub) {
         // The level is taken by reference, so the assignments below change the hub's own settings
         // and not a copy.
         FKelvoSettings& User = Hub.AccessLevel(ESettingsLevelEnum::SL_User);
         User.CurrentScene = FName("SceneHDR:HDR");
         User.CurrentHDR = FName("SceneHDR:Studio");
         User.ShowLights = true;
         auto* Preset = NewObject<UCameraPreset>(&Hub);
         Preset->Name = "Front";
         Preset->Values = {10, -5, 0, 0, 50, 45, 1600, 0, 2.8f, 0, 0, 0};
         User.CameraPresets.Add("P1", Preset);
         auto* Rig = NewObject<UKelvoLightRig>(&Hub);
         Rig->Name = "Studio rig";
         User.LightRigs.Add("R1", Rig);
         // Names the rig by the key it was added under, not by its display name.
         User.CurrentLightRig = "R1";
       }},
      {"the HDR adjustments and a scene no pack shows",
       [](UKelvoSubsystem& Hub) {
         FKelvoSettings& User = Hub.AccessLevel(ESettingsLevelEnum::SL_User);
         // Builds the adjustment from the inside out: the scene holds "HDR", that holds the row
         // "SceneHDR:Studio", and that holds the intensity of 2.5.
         TSharedPtr<FJsonObject> Studio = std::make_shared<FJsonObject>();
         Studio->SetNumberField("Intensity", 2.5);
         TSharedPtr<FJsonObject> Rows = std::make_shared<FJsonObject>();
         Rows->SetObjectField("SceneHDR:Studio", Studio);
         FJsonObject HdrScene;
         HdrScene.SetStringField("CurrentHDR", "SceneHDR:Studio");
         HdrScene.SetObjectField("HDR", Rows);
         User.Scenes.Add("SceneHDR:HDR", HdrScene);
         FJsonObject Elsewhere;
         Elsewhere.SetStringField("Floor", "oak");
         User.Scenes.Add("OtherPack:Loft", Elsewhere);
       }},
      {"counters, jobs and sessions",
       [](UKelvoSubsystem& Hub) {
         Hub.StillRenders = 7;
         Hub.AnimationRenders = 2;
         Hub.MonthlyTotalRenders = 9;
         Hub.StillRenderJob.OutputFile = "/renders/still.png";
         Hub.MovieRenderJob.FrameRate = 25;
         // The reference points into the job list, so it is filled in before anything else can be
         // added there.
         FRenderJob& Batch = Hub.BatchRenderJobs.emplace_back();
         Batch.Name = "Batch 1";
         Batch.ResX = 800;
         FKelvoSettings Session;
         Session.Name = "Session 1";
         Session.ModelFile = "/models/boot.glb";
         Session.CurrentHDR = FName("SceneHDR:Studio");
         Hub.Sessions.Add("S1", Session);
       }},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    FString Saved;
    {
      // This engine lives only inside the block. It is gone before the second one starts, so the
      // second sign-in can get its state from the service but not from memory.
      FKelvoTestEngine Engine{"", kelvo::content::GameModeClass()};
      ASSERT_TRUE(Engine.Started()) << Engine.GetStartError();
      ASSERT_NO_FATAL_FAILURE(SignIn(Engine));
      Case.Change(*Engine.Hub());
      ASSERT_NO_FATAL_FAILURE(Save(Engine));
      // Taken after the save has been answered, so anything the save itself alters in the hub is
      // part of what the next sign-in has to match.
      Saved = HubState(*Engine.Hub());
    }
    // These two checks keep the final comparison meaningful: two hubs that both came up without
    // identity or rows would otherwise compare as equal.
    EXPECT_NE(Saved.find("uid=uid-ada company=Acme"), FString::npos) << Saved;
    EXPECT_EQ(Saved.find("scene rows=0"), FString::npos) << "the signed-in user sees the packs' rows";

    FKelvoTestEngine Engine{"", kelvo::content::GameModeClass()};
    ASSERT_TRUE(Engine.Started()) << Engine.GetStartError();
    ASSERT_NO_FATAL_FAILURE(SignIn(Engine));
    EXPECT_EQ(HubState(*Engine.Hub()), Saved);
  }
}

// A profile that gives nothing to show is said to the user, not left to look
// like an empty studio.
TEST(ProfileWithoutUidTest, TheUserSeesWhyTheStudioIsEmpty) {
  // No fixture is used here, because the service has to start with a different user, one whose
  // settings name a company but no uid. The content is therefore registered by the test itself.
  kelvo::content::RegisterContent();
  const nlohmann::json Users = {
      {"users", nlohmann::json::array({{{"email", Email},
                                        {"password", "pw"},
                                        {"token", Token},
                                        {"profile", {{"usrSettings", {{"Company", "Acme"}}}}}}})}};
  kelvo::test::FAccountServiceProcess Service(Users);
  ASSERT_TRUE(Service.Started()) << Service.GetError();
  const kelvo::test::FScopedEnv BaseUrl("KELVO_ACCOUNT_API_BASE_URL", Service.BaseUrl().c_str());
  const kelvo::test::FScopedEnv CaFile("KELVO_HTTP_CA_FILE", Service.CaFile().c_str());
  FKelvoTestEngine Engine{"", kelvo::content::GameModeClass()};
  ASSERT_TRUE(Engine.Started()) << Engine.GetStartError();
  ASSERT_NO_FATAL_FAILURE(LogInThroughTheScreen(Engine));
  UKelvoSubsystem* Hub = Engine.Hub();
  auto* PC = Cast<ABP_KelvoPC>(Engine.GetWorld()->GetFirstPlayerController());
  // The missing uid does not stop the sign-in: it completes, and the problem is reported through
  // the login error and the HUD's status text.
  ASSERT_TRUE(Hub->GetSignIn().IsFullySignedIn());
  const FString Shown = Hub->GetErrorManager()->GetRecentError(EErrorType::Login).ErrorMessage;
  EXPECT_NE(Shown.find("holds no \"uid\""), FString::npos) << Shown;
  auto* Hud = Cast<UWBP_KelvoHUD>(PC->GetHudWidget());
  ASSERT_NE(Hud, nullptr);
  ASSERT_NE(Hud->StatusText, nullptr);
  const FString Status = Hud->StatusText->GetText().ToString();
  EXPECT_NE(Status.find("Nothing to show: the account profile holds no \"uid\""), FString::npos) << Status;
  // Opening the main HUD again must not report the problem a second time, so the error list still
  // holds one entry.
  PC->GoToMainHUD();
  EXPECT_EQ(Hub->GetErrorManager()->GetErrorList().size(), 1u) << "said once";
  EXPECT_FALSE(GEngine()->IsExitRequested()) << "a session goes on";
}

}  // namespace
