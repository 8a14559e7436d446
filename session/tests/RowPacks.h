#pragma once
// Small content packs for the row tests (tests/data/RowPacks/<Pack>/Content,
// mounted at "/<Pack>/") and a hub whose user is known.

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "engine/framework/PackageName.h"
#include "session/KelvoSubsystem.h"
#include "session/tests/KelvoTestEngine.h"
#include "session/tests/KelvoSubsystemTestAccess.h"

namespace kelvo::test {

class RowPacksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Engine.Started()) << Engine.GetStartError();
    Hub = Engine.Hub();
    ASSERT_NE(Hub, nullptr);
    FKelvoSubsystemTestAccess::SignIn(*Hub).SetUserUID("uid-1");
  }
  void TearDown() override {
    for (const FString& Root : Mounted) FPackageName::UnregisterMountPoint(Root);
  }

  // In this order, which is the order the asset registry lists them in.
  void Mount(std::initializer_list<const char*> Packs) {
    for (const char* Pack : Packs) {
      const FString Root = FString("/") + Pack + "/";
      ASSERT_TRUE(
          FPackageName::RegisterMountPoint(Root, FString(KELVO_TEST_DATA_DIR "/RowPacks/") + Pack + "/Content/"));
      Mounted.push_back(Root);
    }
  }

  template <class V>
  static std::vector<FString> Keys(const TMap<FName, V>& Map) {
    std::vector<FString> Out;
    for (const auto& Entry : Map) Out.push_back(Entry.first.ToString());
    return Out;
  }

  FKelvoTestEngine Engine;
  UKelvoSubsystem* Hub = nullptr;
  std::vector<FString> Mounted;
};

}  // namespace kelvo::test
