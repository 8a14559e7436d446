#include "model/scenes/FlatBackgroundLevelScriptActor.h"

#include <gtest/gtest.h>

#include "engine/framework/Engine.h"
#include "engine/framework/GameViewportClient.h"
#include "engine/framework/Module.h"
#include "engine/framework/Viewport.h"

namespace {

// The content's script: counts the events it receives.
class AFlatBackgroundScriptForTest : public AFlatBackgroundLevelScriptActor {
  KELVO_CLASS(AFlatBackgroundScriptForTest, AFlatBackgroundLevelScriptActor)

 public:
  static void RegisterFunctions(UClass& Class) {
    Class.AddMemberFunction(ViewportResizedEvent, &AFlatBackgroundScriptForTest::ViewportResized);
  }
  void ViewportResized() { ++Resizes; }
  int32 Resizes = 0;
};

}  // namespace

KELVO_IMPLEMENT_CLASS(AFlatBackgroundScriptForTest, "FlatBackgroundScriptForTest", "/Script/Scene_FlatBackground_Tests")

namespace {

// An engine with its game viewport client (and so the game viewport).
class FlatBackgroundLevelScript : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine = NewObject<UGameEngine>();
    Engine->GameViewport = NewObject<UGameViewportClient>();
    SetGEngine(Engine);
  }
  void TearDown() override { SetGEngine(nullptr); }

  AFlatBackgroundScriptForTest* BeginScript() {
    auto* Script = NewObject<AFlatBackgroundScriptForTest>();
    Script->DispatchBeginPlay();
    return Script;
  }
  void Resize(double Width, double Height) { Engine->GameViewport->SetViewportSize(FVector2D(Width, Height)); }

  UGameEngine* Engine = nullptr;
};

TEST_F(FlatBackgroundLevelScript, EveryResizeOfTheViewportFiresTheEventOnce) {
  AFlatBackgroundScriptForTest* Script = BeginScript();
  Resize(800, 600);
  EXPECT_EQ(Script->Resizes, 1);
  Resize(800, 600);  // no change of size, no notification
  Resize(1024, 768);
  EXPECT_EQ(Script->Resizes, 2);

  // Each script that begins play listens on its own.
  AFlatBackgroundScriptForTest* Second = BeginScript();
  Resize(640, 480);
  EXPECT_EQ(Script->Resizes, 3);
  EXPECT_EQ(Second->Resizes, 1);

  // A script that ended play, or is gone, hears nothing more.
  Script->DispatchEndPlay(EEndPlayReason::RemovedFromWorld);
  Second->Destroy();
  Resize(320, 240);
  EXPECT_EQ(Script->Resizes, 3);
}

TEST_F(FlatBackgroundLevelScript, WithoutAGameViewportNothingIsBound) {
  Engine->GameViewport = nullptr;
  AFlatBackgroundScriptForTest* NoClient = BeginScript();
  SetGEngine(nullptr);
  AFlatBackgroundScriptForTest* NoEngine = BeginScript();
  EXPECT_FALSE(FViewport::ViewportResizedEvent.IsBound());

  // A viewport that comes later does not reach scripts that began play without one.
  auto* Client = NewObject<UGameViewportClient>();
  Client->SetViewportSize(FVector2D(800, 600));
  EXPECT_EQ(NoClient->Resizes + NoEngine->Resizes, 0);
}

TEST_F(FlatBackgroundLevelScript, AScriptTheContentDoesNotImplementIsHarmless) {
  auto* Bare = NewObject<AFlatBackgroundLevelScriptActor>();
  Bare->DispatchBeginPlay();
  Resize(300, 200);
  Bare->DispatchEndPlay(EEndPlayReason::Quit);
  EXPECT_FALSE(FViewport::ViewportResizedEvent.IsBound());
}

TEST(SceneFlatBackgroundModule, RegistersItselfAndItsClassInItsPackage) {
  const FName Name("Scene_FlatBackground");
  ASSERT_TRUE(FModuleManager::Get().IsModuleRegistered(Name));
  EXPECT_NE(FModuleManager::Get().LoadModule(Name), nullptr);
  EXPECT_TRUE(FModuleManager::Get().UnloadModule(Name));
  EXPECT_EQ(AFlatBackgroundLevelScriptActor::StaticClass()->GetPathName(),
            "/Script/Scene_FlatBackground.FlatBackgroundLevelScriptActor");
}

}  // namespace
