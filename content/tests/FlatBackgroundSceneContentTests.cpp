#include <gtest/gtest.h>

#include "content/scenes/FlatBackgroundSceneScript.h"
#include "content/tests/ContentTestFixture.h"
#include "engine/framework/Engine.h"
#include "engine/framework/GameViewportClient.h"
#include "engine/framework/LevelStreaming.h"
#include "engine/framework/Viewport.h"
#include "session/KelvoSubsystem.h"

namespace {

// The flat-background scene of the base content: its level script stands on
// the native base that passes viewport resizes on to the content.
class FlatBackgroundSceneContentTest : public kelvo::content::test::FContentTest {
 protected:
  FlatBackgroundSceneContentTest() : FContentTest("-CurrentScene=SceneHDR:HDR -CurrentHDR=SceneHDR:Studio") {}
  void Show(const char* Scene) {
    // The command line's scene shows first.
    for (int Pass = 0; Pass < 2; ++Pass) {
      Hub->AccessLevel(ESettingsLevelEnum::SL_User).CurrentScene = FName(Scene);
      Hub->CompositeSettings();
      for (int I = 0; I < 3; ++I) Engine.GetLoop().Tick();
    }
  }
};

TEST_F(FlatBackgroundSceneContentTest, TheSceneListensToResizesOnlyWhileLoaded) {
  UGameViewportClient* Client = GEngine() ? GEngine()->GameViewport : nullptr;
  ASSERT_NE(Client, nullptr);
  EXPECT_FALSE(FViewport::ViewportResizedEvent.IsBound()) << "the HDR scene does not listen";
  Show("Scene_FlatBackground:FlatBackground");
  ASSERT_EQ(Hub->GetCurrentSceneRowName(), FName("Scene_FlatBackground:FlatBackground"));
  ASSERT_NE(Hub->GetCurrentSceneLevel(), nullptr);
  EXPECT_NE(Cast<ABP_FlatBackgroundScene>(Hub->GetCurrentSceneLevel()->GetLevelScriptActor()), nullptr);
  EXPECT_TRUE(FViewport::ViewportResizedEvent.IsBound());
  Client->SetViewportSize(FVector2D(1000, 500));  // nothing the content implements: no effect

  // Another scene replaces it: its script no longer listens.
  Show("SceneHDR:HDR");
  ASSERT_EQ(Hub->GetCurrentSceneRowName(), FName("SceneHDR:HDR"));
  EXPECT_FALSE(FViewport::ViewportResizedEvent.IsBound());
}

}  // namespace
