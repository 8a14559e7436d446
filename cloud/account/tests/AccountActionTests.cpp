/*
 * Runs the sign-in, password reset and profile save actions against a local account service
 * process and a headless engine. The fixture points the environment at the service, starts the
 * engine and enters one user's credentials; a test then starts an action and ticks the engine
 * until the action reports. Checks are made on three sides: what the hub holds afterwards, which
 * errors it lists, and which requests the service recorded. Tests that need an unusual reply
 * script one with a rule before the action starts. Loops over cases restart the engine or compare
 * counts from before and after, so that one case does not leak into the next.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "cloud/account/KelvoLogIn.h"
#include "cloud/account/KelvoRecoverPassword.h"
#include "cloud/account/KelvoSaveSettings.h"
#include "engine/core/Log.h"
#include "engine/core/testing/ScopedEnv.h"
#include "engine/framework/Engine.h"
#include "session/InstallationSettings.h"
#include "session/tests/KelvoSubsystemTestAccess.h"
#include "session/errors/ErrorManager.h"
#include "session/tests/KelvoTestEngine.h"
#include "tools/account-service/testing/AccountServiceProcess.h"

namespace {

using kelvo::test::FAccountServiceProcess;
using kelvo::test::FKelvoTestEngine;
using kelvo::test::FScopedEnv;
using nlohmann::json;

// These three values serve both as the service's data and as the strings that the log must not
// contain after a sign-in.
constexpr const char* kPassword = "correct horse battery";
// Has lower-case letters, so that its upper-case form, TOK-ADA-7F3A, differs from it in case
// alone.
constexpr const char* kToken = "tok-ada-7f3a";
constexpr const char* kUid = "uid-ada-91";

// The full profile of the first user. Besides plain values it carries entries that the reader must
// skip (a string among the batch jobs, a string as session S2) and values that it must convert
// (7.9 for a whole number, a text per language, a time span as text).
json AdaProfile() {
  auto Job = [](const char* Name) { return json{{"Name", Name}, {"Type", "Still"}, {"OutputFile", "/tmp/out.png"}}; };
  return {{"defSettings", {{"ModelFile", "default.glb"}}},
          {"entSettings", {{"ModelFile", "company.glb"}}},
          {"usrSettings",
           {{"ModelFile", "mine.glb"},
            {"Renderings",
             {{"Still", {{"Name", "My still"}}},
              {"Movie", {{"Name", "My movie"}, {"Type", "Movie"}}},
              {"Batch", json::array({Job("one"), "not a job", Job("two"), Job("three")})}}},
            {"Analytics",
             {{"MonthlyTotalRenders", 7.9},
              {"StillRenders", 3},
              {"AnimationRenders", 4},
              {"LastSeen", {{"en-US", "yesterday"}, {"de-DE", "gestern"}}},
              {"TotalTime", "1.02:03:04"}}},
            {"Sessions", {{"S1", {{"ModelFile", "session.glb"}}}, {"S2", "not a session"}}},
            {"uid", kUid},
            {"Company", "Acme"}}}};
}

// The two accounts the service knows. The second one is marked as a render node, which makes its
// sign-in take the branch that can ask for another user's profile.
json Users() {
  return {{"users", json::array({{{"email", "ada@example.test"},
                                  {"password", kPassword},
                                  {"token", kToken},
                                  {"uid", kUid},
                                  {"profile", AdaProfile()}},
                                 {{"email", "node@example.test"},
                                  {"password", "node-pass"},
                                  {"token", "tok-node"},
                                  {"uid", "uid-node"},
                                  {"RenderNode", true},
                                  {"profile", {{"usrSettings", {{"uid", "uid-node"}}}}}}})}};
}

// The game mode's SaveSettings event, counted.
class AAccountTestGameMode : public AKelvoGameModeBase {
  KELVO_CLASS(AAccountTestGameMode, AKelvoGameModeBase)
 public:
  // The count is shared by all game modes of the process and outlives each engine, so SetUp sets
  // it back to 0 before a test.
  static int& Saves() {
    static int Count = 0;
    return Count;
  }
  static void RegisterFunctions(UClass& Class) {
    // Registered under the event's name, by which a save asked for by the hub arrives here;
    // nothing is written, the call is just counted.
    Class.AddFunction<void(UObject*)>("SaveSettings", [](UObject*) { ++Saves(); });
  }
};
KELVO_IMPLEMENT_CLASS(AAccountTestGameMode, "AccountTestGameMode", "/Script/KELVOTests")

// What an action reported.
struct FReport {
  // Counters rather than flags, so that an event fired twice shows up as 2 and fails a comparison
  // with 1.
  int Successes = 0;
  int Failures = 0;
  // Either event ends the wait, since an action reports a success or a failure but not both.
  bool Done() const { return Successes + Failures > 0; }
};

// GoogleTest builds a new fixture object for each test, so each test has its own service process
// object, environment overrides and engine.
class AccountActionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without the
    // service.
    ASSERT_TRUE(Service.Started()) << Service.GetError();
    AAccountTestGameMode::Saves() = 0;
    // Both variables are in place before StartEngine, so that the engine starts with the address
    // and the CA file of this test's service.
    BaseUrl = std::make_unique<FScopedEnv>("KELVO_ACCOUNT_API_BASE_URL", Service.BaseUrl().c_str());
    CaFile = std::make_unique<FScopedEnv>("KELVO_HTTP_CA_FILE", Service.CaFile().c_str());
    StartEngine("");
  }
  // The engine goes first, while the service and the environment overrides are still there.
  void TearDown() override { Engine.reset(); }

  void StartEngine(const FString& CommandLine) {
    // The old engine is destroyed before the new one is built; assigning over it directly would
    // construct the second while the first was still alive.
    Engine.reset();
    Engine = std::make_unique<FKelvoTestEngine>(CommandLine, AAccountTestGameMode::StaticClass());
    ASSERT_TRUE(Engine->Started()) << Engine->GetStartError();
    // The hub comes from the new engine, so a hub pointer or a handler from before a restart no
    // longer counts. Tests that sign in as someone else enter their credentials after this call.
    Hub = Engine->Hub();
    Hub->EnterCredentials("ada@example.test", kPassword);
  }

  // Starts a sign-in and ticks the engine until it reports.
  FReport SignIn() {
    // Shared with the two handlers, which hold their own references: an event that came after this
    // function had returned would still write to a live counter.
    auto Report = std::make_shared<FReport>();
    UKelvoLogIn* Action = UKelvoLogIn::KelvoLogIn(Hub);
    Action->OnSuccess.AddLambda([Report] { ++Report->Successes; });
    Action->OnFailure.AddLambda([Report] { ++Report->Failures; });
    // The handlers are bound first because Activate can fail within the call, for example when the
    // base URL is refused.
    Action->Activate();
    const auto GiveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The engine is ticked on this thread, and the reply is delivered in a tick. The short sleep
    // leaves the service time to answer; the 60 seconds only bound a run that hangs.
    while (!Report->Done() && std::chrono::steady_clock::now() < GiveUp) {
      Engine->GetLoop().Tick();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Not an ASSERT, which GoogleTest allows only in functions that return void.
    EXPECT_TRUE(Report->Done()) << "the sign-in never reported";
    // Nothing more may follow.
    for (int Frame = 0; Frame < 3; ++Frame) Engine->GetLoop().Tick();
    return *Report;
  }

  std::vector<FKelvoError> Errors() { return Hub->GetErrorManager()->GetErrorList(); }
  // False when there is no engine at all.
  bool QuitRequested() const { return GEngine() && GEngine()->IsExitRequested(); }

  // Declared first and so destroyed last, after the engine and the overrides that refer to it.
  FAccountServiceProcess Service{Users()};
  std::unique_ptr<FScopedEnv> BaseUrl;
  std::unique_ptr<FScopedEnv> CaFile;
  std::unique_ptr<FKelvoTestEngine> Engine;
  // Not owned: StartEngine takes it from the current engine each time.
  UKelvoSubsystem* Hub = nullptr;
};

TEST_F(AccountActionTest, SignInReadsTheProfileIntoTheHub) {
  // A session from before the sign-in, to show that the profile's sessions replace the old ones
  // instead of joining them.
  Hub->Sessions.Add("OLD", FKelvoSettings());
  std::vector<std::pair<bool, int>> JobEvents;
  // Bound before the sign-in, as the jobs are announced while the profile is being read.
  Hub->OnRenderJobsChanged.AddLambda([&](bool bUpdated, int32 Index) { JobEvents.emplace_back(bUpdated, Index); });
  bool bSignedIn = false;
  Hub->OnUserSignedIn.AddLambda([&](bool bIn) { bSignedIn = bIn; });
  // Captures from here on, so both requests and the reading of the profile are covered by the
  // check for secrets at the end.
  FScopedLogCapture Log;

  const FReport Report = SignIn();
  EXPECT_EQ(Report.Successes, 1);
  EXPECT_EQ(Report.Failures, 0);
  EXPECT_EQ(UKelvoApiBlueprintAsyncActionBase::GetLastError(), EKelvoApiReturnCode::Success);
  EXPECT_TRUE(bSignedIn);
  // The hub's user id is the session token; the uid from the profile is a separate value.
  EXPECT_EQ(Hub->GetSignIn().GetUserID(), kToken);
  EXPECT_EQ(Hub->GetSignIn().GetUserUID(), kUid);
  EXPECT_EQ(Hub->GetSignIn().GetUserCompany(), "Acme");

  struct FLevelCase {
    ESettingsLevelEnum Level;
    const char* ModelFile;
    bool bReadOnly;
  };
  // The default and company levels come out read-only and only the user's own level can be
  // changed.
  for (const FLevelCase& Case : {FLevelCase{ESettingsLevelEnum::SL_Default, "default.glb", true},
                                 FLevelCase{ESettingsLevelEnum::SL_Enterprise, "company.glb", true},
                                 FLevelCase{ESettingsLevelEnum::SL_User, "mine.glb", false}}) {
    const FKelvoSettings* Level = Hub->GetSettingsLevels().Find(Case.Level);
    ASSERT_NE(Level, nullptr);
    EXPECT_EQ(Level->ModelFile.value_or(""), Case.ModelFile);
    EXPECT_EQ(Level->bReadOnly, Case.bReadOnly);
  }

  EXPECT_EQ(Hub->StillRenderJob.Name.value_or(""), "My still");
  EXPECT_EQ(Hub->MovieRenderJob.Name.value_or(""), "My movie");
  // The profile lists four batch entries, one of them a string. That one is skipped and leaves no
  // gap: the jobs are one, two and three, with the events numbered 0, 1 and 2.
  ASSERT_EQ(Hub->BatchRenderJobs.size(), 3u);
  EXPECT_EQ(Hub->BatchRenderJobs[0].Name.value_or(""), "one");
  EXPECT_EQ(Hub->BatchRenderJobs[2].Name.value_or(""), "three");
  EXPECT_EQ(JobEvents, (std::vector<std::pair<bool, int>>{{false, 0}, {false, 1}, {false, 2}}));

  // The profile holds 7.9: the fraction is cut off, not rounded up to 8.
  EXPECT_EQ(Hub->MonthlyTotalRenders, 7);
  EXPECT_EQ(Hub->StillRenders, 3);
  EXPECT_EQ(Hub->AnimationRenders, 4);
  // Of the two languages in the profile the en-US text is taken.
  EXPECT_EQ(Hub->LastSeen, "yesterday");
  // "1.02:03:04" reads as days, a dot, then hours, minutes and seconds.
  EXPECT_EQ(Hub->GetStoredTotalTime(),
            FTimespan::FromDays(1) + FTimespan::FromHours(2) + FTimespan::FromMinutes(3) + FTimespan::FromSeconds(4));
  // Only S1 is left: OLD was replaced and S2 was no object. The next two lines find it as "s1" and
  // as "S1", so the keys ignore case.
  ASSERT_EQ(Hub->Sessions.Num(), 1u);
  ASSERT_NE(Hub->Sessions.Find("s1"), nullptr);
  EXPECT_EQ(Hub->Sessions.Find("S1")->ModelFile.value_or(""), "session.glb");

  // What the service was sent.
  const json Requests = Service.Requests();
  // One request for the log-in and one for the profile, in that order.
  ASSERT_EQ(Requests.size(), 2u);
  EXPECT_EQ(Requests[0]["path"], "/auth/login");
  EXPECT_EQ(Requests[0]["body"], (json{{"email", "ada@example.test"}, {"password", "<redacted>"}}));
  EXPECT_EQ(Requests[0]["headers"]["Content-Type"], "application/json");
  // The service records secrets as placeholders, so the test compares the length of the machine id
  // and the owner of the token, not their values.
  EXPECT_EQ(Requests[0]["headers"]["hardwaretoken"], "<32 characters>");
  EXPECT_EQ(Requests[1]["path"], "/auth/me");
  EXPECT_EQ(Requests[1]["headers"]["Authorization"], "Bearer <token of ada@example.test>");
  // An ordinary user's profile request has no body; only a render node with a uid sends one.
  EXPECT_EQ(Requests[1]["rawBodyEmpty"], true);

  for (const char* Secret : {kPassword, kToken, kUid}) EXPECT_FALSE(Log.Contains(Secret)) << Secret;
}

TEST_F(AccountActionTest, ASecondSignInReplacesTheBatchJobsAndSavesNothingWhileReading) {
  ASSERT_EQ(SignIn().Successes, 1);
  // Signed in as the player controller leaves it: saves would now go out.
  Hub->MarkFullySignedIn();
  Hub->AddNewRenderJob();
  // Adding a job while fully signed in does save, which shows that the counter works before the
  // test relies on it standing still.
  ASSERT_EQ(AAccountTestGameMode::Saves(), 1);
  ASSERT_EQ(Hub->BatchRenderJobs.size(), 4u);

  const FReport Again = SignIn();
  EXPECT_EQ(Again.Successes, 1);
  // The list is replaced, not extended: 4 jobs become 3, not 7.
  ASSERT_EQ(Hub->BatchRenderJobs.size(), 3u);
  EXPECT_EQ(Hub->BatchRenderJobs[0].Name.value_or(""), "one");
  // Still the one save from AddNewRenderJob: the jobs read from the second reply caused none.
  EXPECT_EQ(AAccountTestGameMode::Saves(), 1);
  // The same token again: the service has nothing new, the program ends.
  EXPECT_TRUE(QuitRequested());
}

TEST_F(AccountActionTest, RenderNodeAsksForTheProfileOfTheSettingsFileUser) {
  struct FCase {
    const char* What;
    // Three states matter here: no uid, a uid without text, and a uid of some other user.
    TOptional<FString> SettingsFileUID;
    json ExpectedBody;
    // Whether the hub counts as a render node afterwards, which follows from the uid being set and
    // not from the sign-in's outcome.
    bool bCloudRenderNode;
    bool bSucceeds;
    const char* UserUID;
  };
  const FCase Cases[] = {
      {"no uid in the settings file", {}, "", false, true, "uid-node"},
      {"an empty uid", FString(), json{{"uid", ""}}, true, false, ""},
      {"another user's uid", FString(kUid), json{{"uid", kUid}}, true, true, kUid},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    StartEngine("");
    ASSERT_TRUE(Service.Reset());
    Hub->EnterCredentials("node@example.test", "node-pass");
    // Set directly on the hub, as this run has no settings file. It comes after StartEngine, which
    // brings a new hub.
    FKelvoSubsystemTestAccess::SettingsFileUID(*Hub) = Case.SettingsFileUID;
    const FReport Report = SignIn();
    EXPECT_EQ(Report.Successes, Case.bSucceeds ? 1 : 0);
    // Also holds for the case that fails, because the hub is marked before the profile request is
    // sent.
    EXPECT_EQ(Hub->GetRunMode().IsRenderNode(), Case.bCloudRenderNode);
    EXPECT_EQ(Hub->GetSignIn().GetUserUID(), Case.UserUID);
    const json Requests = Service.Requests();
    // The failing case still sends both requests: the log-in is accepted and it is the profile
    // that is refused.
    ASSERT_EQ(Requests.size(), 2u);
    EXPECT_EQ(Requests[1]["path"], "/auth/me");
    EXPECT_EQ(Requests[1]["body"], Case.ExpectedBody);
  }
}

TEST_F(AccountActionTest, ProfilePartsAreReadOnlyWhereAndAsTheyBelong) {
  struct FCase {
    const char* What;
    json Profile;
    // Takes the hub as an argument, since each case runs with a new engine and so a new hub.
    std::function<void(UKelvoSubsystem&)> Check;
  };
  // A stored time that the profiles below do not contain, so that finding it again means it was
  // left alone.
  const FTimespan Kept = FTimespan::FromHours(5);
  const FCase Cases[] = {
      {"an empty profile", json::object(),
       [](UKelvoSubsystem& Hub) {
         EXPECT_FALSE(Hub.HasLevel(ESettingsLevelEnum::SL_Default));
         EXPECT_FALSE(Hub.HasLevel(ESettingsLevelEnum::SL_User));
         EXPECT_TRUE(Hub.GetSignIn().GetUserUID().empty());
       }},
      {"renderings at the top level",
       {{"Renderings", {{"Batch", json::array({{{"Name", "x"}}})}}}},
       [](UKelvoSubsystem& Hub) { EXPECT_TRUE(Hub.BatchRenderJobs.empty()); }},
      {"parts of the wrong type",
       {{"defSettings", "not an object"},
        {"usrSettings",
         {{"Renderings", json::array()}, {"Analytics", 5}, {"Sessions", json::array({1})}, {"uid", "u-1"}}}},
       [](UKelvoSubsystem& Hub) {
         // A level exists only when its part is an object. "defSettings" is a string here and
         // makes none, while "usrSettings" makes one although the parts inside it have wrong
         // types.
         EXPECT_FALSE(Hub.HasLevel(ESettingsLevelEnum::SL_Default));
         EXPECT_TRUE(Hub.HasLevel(ESettingsLevelEnum::SL_User));
         EXPECT_EQ(Hub.Sessions.Num(), 1u);  // kept: "Sessions" was no object
         EXPECT_EQ(Hub.GetSignIn().GetUserUID(), "u-1");
       }},
      {"a total time that does not parse",
       {{"usrSettings", {{"Analytics", {{"TotalTime", "soon"}, {"StillRenders", 9}}}}}},
       [Kept](UKelvoSubsystem& Hub) {
         // The time that cannot be parsed keeps the stored 5 hours, and the rest of "Analytics" is
         // still read: StillRenders becomes 9.
         EXPECT_EQ(Hub.GetStoredTotalTime(), Kept);
         EXPECT_EQ(Hub.StillRenders, 9);
       }},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    StartEngine("");
    ASSERT_TRUE(Service.Reset());
    // Replaces just the profile reply; the log-in before it is answered from the user list as
    // usual.
    ASSERT_TRUE(Service.Script({{"path", "auth/me"}, {"status", 200}, {"body", Case.Profile.dump()}, {"times", 1}}));
    // Both values are planted before the sign-in, for the checks that something already there was
    // kept.
    Hub->SetStoredTotalTime(Kept);
    Hub->Sessions.Add("OLD", FKelvoSettings());
    const FReport Report = SignIn();
    // Missing or wrongly typed parts are skipped and never make the sign-in fail.
    EXPECT_EQ(Report.Successes, 1);
    EXPECT_EQ(UKelvoApiBlueprintAsyncActionBase::GetLastError(), EKelvoApiReturnCode::Success);
    EXPECT_EQ(Hub->GetSignIn().GetUserID(), kToken);
    Case.Check(*Hub);
  }
}

// A sign-in that returns the token the hub already holds asks the engine to exit and does not
// announce a sign-in. The comparison ignores case.
TEST_F(AccountActionTest, TheTokenAlreadyHeldInAnyCaseEndsTheProgram) {
  FKelvoSubsystemTestAccess::UserID(*Hub) = kelvo::str::ToUpper(kToken);
  bool bSignedIn = false;
  Hub->OnUserSignedIn.AddLambda([&](bool) { bSignedIn = true; });
  // The action itself still succeeds; the exit request comes from the hub.
  EXPECT_EQ(SignIn().Successes, 1);
  EXPECT_TRUE(QuitRequested());
  EXPECT_FALSE(bSignedIn);
  // The held token keeps its upper-case form, so it was not overwritten by the one in the reply.
  EXPECT_EQ(Hub->GetSignIn().GetUserID(), kelvo::str::ToUpper(kToken));
}

TEST_F(AccountActionTest, RefusedAndBrokenRepliesFailWithAnErrorEntryOnlyForMessageMessage) {
  struct FCase {
    const char* What;
    json Rule;  // for auth/login unless it names another path
    // The expected error message, or unset when the list must stay empty.
    TOptional<FString> Entry;
    EKelvoApiReturnCode LastError;
  };
  // An entry needs a "message" object with a "message" text inside it. A plain string there adds
  // none, while a 200 reply without a token does add its message.
  const FCase Cases[] = {
      {"401 with message.message",
       {{"status", 401}, {"body", R"({"message": {"message": "Your account is locked"}})"}},
       FString("Your account is locked"),
       EKelvoApiReturnCode::Error},
      {"500 whose body is not JSON",
       {{"status", 500}, {"body", "Internal Server Error"}, {"contentType", "text/plain"}},
       {},
       EKelvoApiReturnCode::Error},
      {"a plain string message",
       {{"status", 400}, {"body", R"({"message": "Bad request"})"}},
       {},
       EKelvoApiReturnCode::Error},
      {"200 with an empty body", {{"status", 200}, {"body", ""}}, {}, EKelvoApiReturnCode::Error},
      {"a dropped connection", {{"status", 200}, {"drop", true}}, {}, EKelvoApiReturnCode::Error},
      {"200 without a status", {{"status", 200}, {"body", R"({"token": "t"})"}}, {}, EKelvoApiReturnCode::Error},
      {"200 without a token but with a message",
       {{"status", 200}, {"body", R"({"status": "ok", "message": {"message": "No user"}})"}},
       FString("No user"),
       EKelvoApiReturnCode::NoUserId},
      {"a slow refusal of the profile",
       {{"path", "auth/me"}, {"status", 403}, {"delayMs", 200}, {"body", R"({"message": {"message": "Expired"}})"}},
       FString("Expired"),
       EKelvoApiReturnCode::Error},
      {"a dropped profile reply",
       {{"path", "auth/me"}, {"status", 200}, {"drop", true}},
       {},
       EKelvoApiReturnCode::Error},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    StartEngine("");
    ASSERT_TRUE(Service.Reset());
    json Rule = Case.Rule;
    // Two cases name "auth/me" and so fail in the second step, after the log-in has gone through;
    // the others break the log-in itself.
    if (!Rule.contains("path")) Rule["path"] = "auth/login";
    Rule["times"] = 1;
    ASSERT_TRUE(Service.Script(Rule));

    const FReport Report = SignIn();
    EXPECT_EQ(Report.Failures, 1);
    EXPECT_EQ(Report.Successes, 0);
    // NoUserId is kept for a reply that has a status but no token; the other failures give Error.
    EXPECT_EQ(UKelvoApiBlueprintAsyncActionBase::GetLastError(), Case.LastError);
    // Holds for the refused profiles too: the token stays inside the action until the profile has
    // been applied.
    EXPECT_TRUE(Hub->GetSignIn().GetUserID().empty());
    EXPECT_TRUE(Hub->BatchRenderJobs.empty());
    const std::vector<FKelvoError> List = Errors();
    if (Case.Entry) {
      // The new engine of each case begins with no errors, so the whole list can be compared.
      ASSERT_EQ(List.size(), 1u);
      EXPECT_EQ(List[0].Error, EErrorType::Login);
      EXPECT_EQ(List[0].ErrorMessage, *Case.Entry);
    } else {
      EXPECT_TRUE(List.empty());
    }
  }
}

// What an unattended run prints when the sign-in fails; the error list keeps only the service's messages.
TEST_F(AccountActionTest, EveryFailedSignInHasAReason) {
  struct FCase {
    const char* What;
    json Rule;
    // A fragment is enough, because some reasons have more text around them; "imed out" fits both
    // a capital and a small first letter.
    const char* Reason;  // a part of GetLastFailureReason
    bool bEntry;
  };
  const FCase Cases[] = {
      {"an empty token", {{"status", 200}, {"body", R"({"status": "ok", "token": ""})"}}, "holds no token", false},
      {"a dropped connection", {{"status", 200}, {"drop", true}}, "The account service did not answer", false},
      {"a reply slower than the total time-out",
       {{"status", 200}, {"delayMs", 3000}, {"body", "{}"}},
       "imed out",
       false},
      {"a refusal with a message",
       {{"status", 401}, {"body", R"({"message": {"message": "Locked"}})"}},
       "Locked",
       true},
  };
  // Well below the 3000 ms delay of one case, so that its reply comes too late. It is set before
  // the engines of all cases start.
  const FScopedEnv Timeout(FInstallationSettings::AccountRequestTimeoutVariable, "0.5");
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    StartEngine("");
    ASSERT_TRUE(Service.Reset());
    json Rule = Case.Rule;
    Rule["path"] = "auth/login";
    Rule["times"] = 1;
    ASSERT_TRUE(Service.Script(Rule));
    EXPECT_EQ(SignIn().Failures, 1);
    EXPECT_TRUE(Hub->GetSignIn().GetUserID().empty());
    // The reason is static and belongs to the latest action, so it is read before the next sign-in
    // begins.
    const FString Reason = UKelvoApiBlueprintAsyncActionBase::GetLastFailureReason();
    EXPECT_NE(Reason.find(Case.Reason), FString::npos) << Reason;
    EXPECT_EQ(Errors().size(), Case.bEntry ? 1u : 0u);
  }
}

TEST_F(AccountActionTest, AWrongPasswordIsTheServicesOwnRefusal) {
  // Keeps the e-mail address entered by StartEngine and changes the password alone.
  Hub->EnterCredentials(Hub->GetSignIn().GetUserName(), "wrong");
  EXPECT_EQ(SignIn().Failures, 1);
  const std::vector<FKelvoError> List = Errors();
  ASSERT_EQ(List.size(), 1u);
  EXPECT_EQ(List[0].Error, EErrorType::Login);
  EXPECT_EQ(List[0].ErrorMessage, "The e-mail address or the password is not correct");
  // The refused log-in ends the action, so no profile request follows.
  EXPECT_EQ(Service.Requests().size(), 1u);
}

TEST_F(AccountActionTest, AnAccountAddressThatIsNotSafeIsRefusedBeforeTheCredentialsLeave) {
  const FString Port = std::to_string(Service.GetPort());
  // The second address is plain http to another computer, the third lacks the closing slash and
  // the fourth carries a user name and password. The last two lead to the test service itself, so
  // a request let through would show in its records.
  for (const FString& Base : {FString(""), FString("http://example.com/"), "https://127.0.0.1:" + Port,
                              "https://ada:pw@127.0.0.1:" + Port + "/"}) {
    SCOPED_TRACE(Base);
    // Lives for one pass of the loop and is set before the engine starts.
    const FScopedEnv Override("KELVO_ACCOUNT_API_BASE_URL", Base.empty() ? nullptr : Base.c_str());
    StartEngine("");
    ASSERT_TRUE(Service.Reset());
    const FReport Report = SignIn();
    EXPECT_EQ(Report.Failures, 1);
    const std::vector<FKelvoError> List = Errors();
    ASSERT_EQ(List.size(), 1u);
    EXPECT_EQ(List[0].Error, EErrorType::Login);
    EXPECT_NE(List[0].ErrorMessage.find("nothing was sent"), FString::npos) << List[0].ErrorMessage;
    // The message shown to the user must not repeat the password that was about to be sent.
    EXPECT_EQ(List[0].ErrorMessage.find(kPassword), FString::npos);
    EXPECT_EQ(Service.Requests().size(), 0u);
  }
}

TEST_F(AccountActionTest, WithoutAHubTheActionFailsAtOnceAndSendsNothing) {
  auto Report = std::make_shared<FReport>();
  UKelvoLogIn* Action = UKelvoLogIn::KelvoLogIn(nullptr);
  ASSERT_NE(Action, nullptr);
  Action->OnFailure.AddLambda([Report] { ++Report->Failures; });
  Action->Activate();
  // Checked before any tick: the failure has to come from within Activate, not from a later frame.
  EXPECT_EQ(Report->Failures, 1);
  // Gives a request that was queued by mistake a frame in which to go out.
  Engine->GetLoop().Tick();
  EXPECT_EQ(Service.Requests().size(), 0u);
}

// Runs an action that reports through OnSuccess and OnFailure until it does.
template <class TAction>
FReport RunAction(FKelvoTestEngine& Engine, TAction* Action) {
  // Waits as SignIn does, but for any action type with these two events and without the extra
  // ticks at the end.
  auto Report = std::make_shared<FReport>();
  Action->OnSuccess.AddLambda([Report] { ++Report->Successes; });
  Action->OnFailure.AddLambda([Report] { ++Report->Failures; });
  Action->Activate();
  const auto GiveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!Report->Done() && std::chrono::steady_clock::now() < GiveUp) {
    Engine.GetLoop().Tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(Report->Done()) << "the action never reported";
  return *Report;
}

TEST_F(AccountActionTest, APasswordResetSendsTheAddressEvenWhenEmpty) {
  for (const char* Email : {"ada@example.test", ""}) {
    // Clears the recorded requests, so that each pass finds exactly one.
    Service.Reset();
    Service.Script({{"path", "/password/reset"}, {"status", 200}, {"body", "{}"}});
    const FReport Report = RunAction(*Engine, UKelvoRecoverPassword::RecoverPassword(Hub, Email));
    EXPECT_EQ(Report.Successes, 1) << Email;
    const json Requests = Service.Requests();
    ASSERT_EQ(Requests.size(), 1u);
    EXPECT_EQ(Requests[0]["path"], "/password/reset");
    // The body holds the address and nothing else, whatever was typed: judging it is left to the
    // service.
    EXPECT_EQ(Requests[0]["body"], (json{{"email", Email}}));
    EXPECT_EQ(Requests[0]["headers"]["Content-Type"], "application/json");
  }
}

TEST_F(AccountActionTest, ARefusedPasswordResetAddsAPasswordResetError) {
  // No reply is scripted here, so the refusal and its text are the service's own.
  const FReport Report = RunAction(*Engine, UKelvoRecoverPassword::RecoverPassword(Hub, ""));
  EXPECT_EQ(Report.Failures, 1);
  const std::vector<FKelvoError> List = Errors();
  ASSERT_EQ(List.size(), 1u);
  EXPECT_EQ(List[0].Error, EErrorType::PasswordReset);
  EXPECT_EQ(List[0].ErrorMessage, "Please enter your e-mail address");
}

TEST_F(AccountActionTest, PasswordResetRepliesAndRefusals) {
  struct FCase {
    const char* What;
    json Rule;
    // 1 or 0; the expected number of failures is worked out from it as 1 minus this value.
    int Successes;
    TOptional<FString> Entry;
  };
  // A 200 counts only with a JSON body: "{}" is enough, but no body or plain text is a failure
  // without an entry.
  const FCase Cases[] = {
      {"200 with {}", {{"status", 200}, {"body", "{}"}}, 1, {}},
      {"200 with an empty body", {{"status", 200}, {"body", ""}}, 0, {}},
      {"200 that is not JSON", {{"status", 200}, {"body", "ok"}, {"contentType", "text/plain"}}, 0, {}},
      {"a refusal with message.message",
       {{"status", 404}, {"body", R"({"message": {"message": "No such address"}})"}},
       0,
       FString("No such address")},
      {"a refusal with a plain string message", {{"status", 400}, {"body", R"({"message": "Bad"})"}}, 0, {}},
      {"500 whose body is not JSON", {{"status", 500}, {"body", "oops"}, {"contentType", "text/plain"}}, 0, {}},
      {"a dropped connection", {{"status", 200}, {"drop", true}}, 0, {}},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    ASSERT_TRUE(Service.Reset());
    json Rule = Case.Rule;
    Rule["path"] = "password/reset";
    Rule["times"] = 1;
    ASSERT_TRUE(Service.Script(Rule));
    // The engine is not restarted between these cases and the error list keeps growing, so each
    // case looks at the difference.
    const std::size_t ErrorsBefore = Errors().size();
    const FReport Report = RunAction(*Engine, UKelvoRecoverPassword::RecoverPassword(Hub, "ada@example.test"));
    EXPECT_EQ(Report.Successes, Case.Successes);
    EXPECT_EQ(Report.Failures, 1 - Case.Successes);
    EXPECT_EQ(UKelvoApiBlueprintAsyncActionBase::GetLastError(),
              Case.Successes ? EKelvoApiReturnCode::Success : EKelvoApiReturnCode::Error);
    const std::vector<FKelvoError> List = Errors();
    ASSERT_EQ(List.size() - ErrorsBefore, Case.Entry ? 1u : 0u);
    if (Case.Entry) {
      // New entries are added at the end of the list.
      EXPECT_EQ(List.back().Error, EErrorType::PasswordReset);
      EXPECT_EQ(List.back().ErrorMessage, *Case.Entry);
    }
    EXPECT_EQ(Service.Requests().size(), 1u) << "never retried";
  }
}

TEST_F(AccountActionTest, APasswordResetWithoutAHubSendsNothingAndKeepsNoAddress) {
  auto Report = std::make_shared<FReport>();
  UKelvoRecoverPassword* Action = UKelvoRecoverPassword::RecoverPassword(nullptr, "ada@example.test");
  Action->OnFailure.AddLambda([Report] { ++Report->Failures; });
  Action->Activate();
  EXPECT_EQ(Report->Failures, 1);
  // RecoverPassword stores the address only after the hub has been accepted, so none is left in an
  // action that cannot send it.
  EXPECT_TRUE(Action->UserEmail.empty());
  Engine->GetLoop().Tick();
  EXPECT_EQ(Service.Requests().size(), 0u);
}

TEST_F(AccountActionTest, AProfileSaveWithoutAHubSendsNothing) {
  auto Report = std::make_shared<FReport>();
  UKelvoSaveSettings* Action = UKelvoSaveSettings::KelvoSaveSettings(nullptr);
  Action->OnSuccess.AddLambda([Report] { ++Report->Successes; });
  Action->OnFailure.AddLambda([Report] { ++Report->Failures; });
  Action->Activate();
  EXPECT_EQ(Report->Failures, 1);
  EXPECT_EQ(Report->Successes, 0);
  Engine->GetLoop().Tick();
  EXPECT_EQ(Service.Requests().size(), 0u);
  // The action was given no hub to add an entry to, so OnFailure is its only report and the
  // fixture's hub stays untouched.
  EXPECT_TRUE(Errors().empty());
}

TEST_F(AccountActionTest, ASavedProfileComesBackWithTheNextSignIn) {
  ASSERT_EQ(SignIn().Successes, 1);
  // Both values differ from what the service's profile holds, so finding them later shows that
  // they were stored.
  Hub->AccessLevel(ESettingsLevelEnum::SL_User).ModelFile = FString("changed.glb");
  Hub->StillRenderJob.OutputFile = FString("/renders/saved.png");
  // Drops the records of the sign-in, which leaves the save as the only request to look at.
  Service.Reset();
  const FReport Saved = RunAction(*Engine, UKelvoSaveSettings::KelvoSaveSettings(Hub));
  EXPECT_EQ(Saved.Successes, 1);
  const json Requests = Service.Requests();
  ASSERT_EQ(Requests.size(), 1u);
  EXPECT_EQ(Requests[0]["path"], "/auth/profile");
  EXPECT_EQ(Requests[0]["headers"]["Authorization"], "Bearer <token of ada@example.test>");
  ASSERT_TRUE(Requests[0]["body"].contains("usrSettings"));
  // Only the user's part is sent back; the default and company levels are not part of a save.
  EXPECT_EQ(Requests[0]["body"].size(), 1u) << "one top-level key";

  // A new engine has a new hub, so the values checked below can have come only from the service.
  StartEngine("");
  ASSERT_EQ(SignIn().Successes, 1);
  EXPECT_EQ(Hub->AccessLevel(ESettingsLevelEnum::SL_User).ModelFile.value_or(""), "changed.glb");
  EXPECT_EQ(Hub->StillRenderJob.OutputFile.value_or(""), "/renders/saved.png");
}

TEST_F(AccountActionTest, ProfileSaveRepliesAndRefusals) {
  struct FCase {
    const char* What;
    json Rule;
    int Successes;
    // The number of entries a case adds, not the length of the list, which is carried over from
    // case to case.
    int ErrorEntries;
  };
  const FCase Cases[] = {
      {"200 with {}", {{"path", "/auth/profile"}, {"status", 200}, {"body", "{}"}}, 1, 0},
      {"200 with an empty body", {{"path", "/auth/profile"}, {"status", 200}, {"body", ""}}, 0, 0},
      {"a refusal with message.message",
       {{"path", "/auth/profile"}, {"status", 403}, {"body", R"({"message": {"message": "Not yours"}})"}},
       0,
       1},
  };
  // A save does not depend on being signed in: with a hub but no token the request is still sent,
  // and the service decides.
  FKelvoSubsystemTestAccess::UserID(*Hub).clear();
  for (const FCase& Case : Cases) {
    Service.Reset();
    const std::size_t ErrorsBefore = Errors().size();
    Service.Script(Case.Rule);
    const FReport Report = RunAction(*Engine, UKelvoSaveSettings::KelvoSaveSettings(Hub));
    EXPECT_EQ(Report.Successes, Case.Successes) << Case.What;
    EXPECT_EQ(Report.Failures, 1 - Case.Successes) << Case.What;
    const std::vector<FKelvoError> List = Errors();
    ASSERT_EQ(static_cast<int>(List.size() - ErrorsBefore), Case.ErrorEntries) << Case.What;
    if (Case.ErrorEntries > 0) {
      // The save action does not override GetErrorType, so its entries carry the base class's
      // NULLERROR.
      EXPECT_EQ(List.back().Error, EErrorType::NULLERROR);
      EXPECT_EQ(List.back().ErrorMessage, "Not yours");
    }
    const json Requests = Service.Requests();
    ASSERT_EQ(Requests.size(), 1u) << Case.What;
    EXPECT_EQ(Requests[0]["headers"]["Authorization"], "Bearer <empty>")
        << "the word and one space, as the service records it";
  }
}

}  // namespace
