#pragma once
// A running engine over the registered content, with the hub signed in as a
// user who sees the base packs' rows.

#include <gtest/gtest.h>

#include "content/KelvoContent.h"
#include "session/KelvoSubsystem.h"
#include "session/tests/KelvoTestEngine.h"

namespace kelvo::content::test {

class FContentTest : public ::testing::Test {
 protected:
  explicit FContentTest(const FString& CommandLine = "", UClass* GameModeClass = nullptr)
      : Engine(CommandLine, GameModeClass) {}

  static void SetUpTestSuite() { RegisterContent(); }
  void SetUp() override {
    ASSERT_TRUE(Engine.Started()) << Engine.GetStartError();
    Hub = Engine.Hub();
    ASSERT_NE(Hub, nullptr);
    Hub->UserUID = "uid-1";
  }

  kelvo::test::FKelvoTestEngine Engine;
  UKelvoSubsystem* Hub = nullptr;
};

}  // namespace kelvo::content::test
