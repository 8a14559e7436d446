// The studio panel's "Send Still to Cloud", end to end: the hub's job
// package, zipped with ZipIt, submitted by UKelvoRender to the local render
// service over TLS, each step on the panel.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "content/KelvoContent.h"
#include "content/ui/ContentScreens.h"
#include "content/ui/StudioPanel.h"
#include "engine/core/testing/ScopedEnv.h"
#include "engine/framework/World.h"
#include "engine/widgets/CommonWidgets.h"
#include "engine/widgets/Panels.h"
#include "model/SubjectActor.h"
#include "session/KelvoSubsystem.h"
#include "session/tests/KelvoSubsystemTestAccess.h"
#include "session/tests/KelvoTestEngine.h"
#include "tools/render-service/testing/RenderServiceProcess.h"

namespace {

// Drives the panel's button against a render service running as a separate process and compares
// what the panel says with what the service recorded. The fixture starts the service first, then
// the engine, and points the environment at the service's address and certificate file. The
// service key is left to each test, which decides between the one the service was started with and
// a wrong one. SendAndWatch ties the two sides together: it clicks, ticks the engine and collects
// the status lines that the tests examine.
constexpr const char* kKey = "Qw3rTy7uIo9pAs2dFg4hJk6lZx8cVb1nMq5wEr0tYu3iOp7aSd9fGh2jKl4zXc6vBn8mQw1eRt5yUi0oPa";

// Members are destroyed in reverse order of declaration: the engine goes first, then the
// environment variables are put back, and the service stops last. Keep that order, so that the
// engine does not outlive what it talks to.
class CloudJobsContentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kelvo::content::RegisterContent();
    ASSERT_TRUE(Service.Started()) << Service.GetError();
    // Started with the content's game mode, which the cast of the player controller to ABP_KelvoPC
    // below relies on.
    Engine = std::make_unique<kelvo::test::FKelvoTestEngine>("", kelvo::content::GameModeClass());
    ASSERT_TRUE(Engine->Started()) << Engine->GetStartError();
    // Links go to a stand-in for the browser, never to a real one.
    const std::filesystem::path Browser = Engine->GetSavedDir() / "browser";
    std::filesystem::create_directories(Browser);
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before it is made executable.
    std::ofstream(Browser / "xdg-open") << "#!/bin/sh\nexit 0\n";
    ::chmod((Browser / "xdg-open").c_str(), 0700);
    const char* Path = std::getenv("PATH");
    const std::string SearchPath = Browser.string() + ":" + (Path ? Path : "/usr/bin:/bin");
    Env.push_back(std::make_unique<kelvo::test::FScopedEnv>("PATH", SearchPath.c_str()));
    Env.push_back(std::make_unique<kelvo::test::FScopedEnv>("KELVO_INSTALLATION_SETTINGS", nullptr));
    Env.push_back(
        std::make_unique<kelvo::test::FScopedEnv>("KELVO_RENDER_SERVICE_BASE_URL", Service.BaseUrl().c_str()));
    Env.push_back(std::make_unique<kelvo::test::FScopedEnv>("KELVO_HTTP_CA_FILE", Service.CaFile().c_str()));
    UKelvoSubsystem* Hub = Engine->Hub();
    FKelvoSubsystemTestAccess::SignIn(*Hub).SetUserUID("uid-cloud-7");
    auto* PC = Cast<ABP_KelvoPC>(Engine->GetWorld()->GetFirstPlayerController());
    ASSERT_NE(PC, nullptr);
    PC->GoToMainHUD();
    auto* Hud = Cast<UWBP_KelvoHUD>(PC->GetHudWidget());
    ASSERT_NE(Hud, nullptr);
    Studio = Cast<UWBP_StudioPanel>(Hud->GetWidgetFromName("StudioPanel"));
    // SendAndWatch uses both pointers unchecked; a fatal failure here keeps the test body from
    // running.
    ASSERT_TRUE(Studio && Studio->StatusText);
    Subject = Cast<ASubjectActor>(Hub->GetCurrentSubject());
    ASSERT_NE(Subject, nullptr);
  }

  // Clicks the button and ticks until the panel's line is the last of the
  // run; returns every line it showed on the way.
  std::vector<FString> SendAndWatch() {
    std::vector<FString> Lines;
    Cast<UButton>(Studio->GetWidgetFromName("SendToCloudButton"))->Click();
    const auto GiveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Searches only the newest line, and for words anywhere in it. A progress message containing
    // "sent", "not" or "stopped" would end the watch early, so the panel's wording and these words
    // have to be changed together.
    const auto Ended = [&] {
      const FString& Last = Lines.empty() ? FString() : Lines.back();
      return Last.find("sent") != FString::npos || Last.find("not") != FString::npos ||
             Last.find("stopped") != FString::npos;
    };
    while (!Ended() && std::chrono::steady_clock::now() < GiveUp) {
      // Read before the first tick as well, because the click itself may already have changed the
      // line.
      const FString Now = Studio->StatusText->GetText().ToString();
      // Stores a line only when it differs from the previous one: A, A, B is kept as A, B, while
      // A, B, A keeps all three.
      if (Lines.empty() || Lines.back() != Now) Lines.push_back(Now);
      Engine->GetLoop().Tick();
      // The service is another process and needs time to answer; the pause keeps the loop from
      // spinning at full speed meanwhile.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      const FString After = Studio->StatusText->GetText().ToString();
      if (Lines.back() != After) Lines.push_back(After);
    }
    // Also reached when the time runs out. The last line is then an intermediate one, and the
    // caller's check of the last line shows how far the send got.
    return Lines;
  }

  kelvo::test::FRenderServiceProcess Service{kKey};
  std::vector<std::unique_ptr<kelvo::test::FScopedEnv>> Env;
  std::unique_ptr<kelvo::test::FKelvoTestEngine> Engine;
  UWBP_StudioPanel* Studio = nullptr;
  ASubjectActor* Subject = nullptr;
};

TEST_F(CloudJobsContentTest, AStillOfTheOpenModelReachesTheRenderServiceStepByStep) {
  const kelvo::test::FScopedEnv Key("KELVO_RENDER_SERVICE_KEY", kKey);
  Subject->ImportScene(kelvo::content::GetContentRoot() + "../examples/models/Vase/Vase.gltf", false);
  const std::vector<FString> Lines = SendAndWatch();
  ASSERT_FALSE(Lines.empty());
  // Compares only up to the port, which is not fixed here.
  EXPECT_TRUE(Lines.back().starts_with("Cloud: the job was sent; it is at https://127.0.0.1:")) << Lines.back();
  const auto Saw = [&](const char* Line) {
    return std::find(Lines.begin(), Lines.end(), FString(Line)) != Lines.end();
  };
  // Either line will do: the text is sampled between ticks, so a step that is replaced within one
  // tick is never seen.
  EXPECT_TRUE(Saw("Cloud: zipping the job package") || Saw("Cloud: creating the job at the render service"));
  EXPECT_TRUE(Saw("Cloud: uploaded part 1 of 1"));
  // Asks the service itself, so the job is confirmed independently of what the panel claims.
  const nlohmann::json Jobs = Service.Jobs();
  ASSERT_EQ(Jobs.size(), 1u);
  EXPECT_EQ(Jobs[0]["released"], true);
  // A zip archive with no entries is 22 bytes long, so the limit rules out an empty package.
  EXPECT_GT(Jobs[0]["bytes"].get<int>(), 100) << "a zip with the package in it: " << Jobs.dump();
  EXPECT_TRUE(Jobs[0]["filename"].get<std::string>().ends_with(".zip")) << Jobs.dump();
}

TEST_F(CloudJobsContentTest, ARefusedOrImpossibleSendSaysWhereItStopped) {
  // The same import as in the successful case, so the key is what differs between the two runs.
  Subject->ImportScene(kelvo::content::GetContentRoot() + "../examples/models/Vase/Vase.gltf", false);
  // A key the service does not know: it takes nothing.
  const kelvo::test::FScopedEnv WrongKey("KELVO_RENDER_SERVICE_KEY", "Wrongkey0123456789");
  const std::vector<FString> Lines = SendAndWatch();
  ASSERT_FALSE(Lines.empty());
  EXPECT_EQ(Lines.back(), "Cloud: the render service did not take the job (see the log)");
  EXPECT_TRUE(Service.Jobs().empty());
}

}  // namespace
