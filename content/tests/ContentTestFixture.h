#pragma once
// Fixtures of the content tests: a running engine over the registered
// content, and the same with the hub signed in.

#include <gtest/gtest.h>

#include <chrono>

#include "content/KelvoContent.h"
#include "session/KelvoSubsystem.h"
#include "session/tests/KelvoTestEngine.h"
#include "session/tests/KelvoSubsystemTestAccess.h"

namespace kelvo::content::test {

// A running engine over the registered content: the set-up every content
// test repeats. GameModeClass null is the engine's own game mode.
class FContentEngineTest : public ::testing::Test {
 protected:
  explicit FContentEngineTest(const FString& CommandLine = "", UClass* GameModeClass = nullptr)
      : Engine(CommandLine, GameModeClass) {}

  static void SetUpTestSuite() { RegisterContent(); }
  void SetUp() override { ASSERT_TRUE(Engine.Started()) << Engine.GetStartError(); }

  // Ticks until bDone is set. Renders write their files and downloads arrive
  // on other threads, so the limit is time: a fast build ticks through any
  // frame count before they are done.
  bool TickUntil(const bool& bDone) {
    const auto GiveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!bDone && std::chrono::steady_clock::now() < GiveUp) Engine.GetLoop().Tick();
    return bDone;
  }

  kelvo::test::FKelvoTestEngine Engine;
};

// The same with the hub signed in as a user who sees the base packs' rows.
class FContentTest : public FContentEngineTest {
 protected:
  explicit FContentTest(const FString& CommandLine = "", UClass* GameModeClass = nullptr)
      : FContentEngineTest(CommandLine, GameModeClass) {}

  void SetUp() override {
    FContentEngineTest::SetUp();
    if (HasFatalFailure()) return;
    Hub = Engine.Hub();
    ASSERT_NE(Hub, nullptr);
    FKelvoSubsystemTestAccess::SignIn(*Hub).SetUserUID("uid-1");
  }

  UKelvoSubsystem* Hub = nullptr;
};

// Signed in, in the HDR scene with the studio environment and the content's
// game mode, its settings composed; bFinished tells when a render ends.
class FStudioContentTest : public FContentTest {
 protected:
  FStudioContentTest()
      : FContentTest("-CurrentScene=SceneHDR:HDR -CurrentHDR=SceneHDR:Studio", kelvo::content::GameModeClass()) {}

  void SetUp() override {
    FContentTest::SetUp();
    if (HasFatalFailure()) return;
    Hub->OnRenderJobsStartFinish.AddLambda([this](bool bStart) { bFinished = !bStart; });
    Hub->CompositeSettings();
    Engine.GetLoop().Tick();
  }

  bool bFinished = false;
};

}  // namespace kelvo::content::test
