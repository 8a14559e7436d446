#pragma once
// A headless engine whose hub has the glTF parent materials mounted, a signed-in
// user and a subject actor to import into; files go to a fresh temp folder.

#include <gtest/gtest.h>

#include "engine/framework/PackageName.h"
#include "engine/framework/World.h"
#include "model/SubjectActor.h"
#include "model/tests/GltfTestFiles.h"
#include "session/KelvoSubsystem.h"
#include "session/tests/KelvoTestEngine.h"
#include "session/tests/KelvoSubsystemTestAccess.h"

namespace kelvo::test::gltf {

class FGltfSubjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Engine.Started()) << Engine.GetStartError();
    Hub = Engine.Hub();
    ASSERT_NE(Hub, nullptr);
    FKelvoSubsystemTestAccess::SignIn(*Hub).SetUserUID("uid-1");
    ASSERT_TRUE(FPackageName::RegisterMountPoint("/glTF/", KELVO_GLTF_PACK_DIR "/"));
    Subject = Engine.GetWorld()->SpawnActor<ASubjectActor>();
    ASSERT_NE(Subject, nullptr);
  }
  void TearDown() override { FPackageName::UnregisterMountPoint("/glTF/"); }

  kelvo::test::FKelvoTestEngine Engine;
  UKelvoSubsystem* Hub = nullptr;
  ASubjectActor* Subject = nullptr;
  FTempDir Dir;
};

}  // namespace kelvo::test::gltf
