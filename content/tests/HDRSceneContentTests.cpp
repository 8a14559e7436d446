#include <gtest/gtest.h>

#include "content/scenes/HDRSceneScript.h"
#include "content/tests/ContentTestFixture.h"
#include "engine/framework/LevelStreaming.h"
#include "engine/framework/World.h"
#include "engine/json/JsonValue.h"
#include "engine/components/HDRIBackdrop.h"
#include "session/KelvoSubsystem.h"

namespace {

// The HDR scene of the base content: its level places the HDRI backdrop and
// its script keeps the backdrop on the current HDR row's projection.
class HDRSceneContentTest : public kelvo::content::test::FContentTest {
 protected:
  HDRSceneContentTest() : FContentTest("-CurrentScene=SceneHDR:HDR -CurrentHDR=SceneHDR:Studio") {}
  void Show(const char* Scene) {
    Hub->AccessLevel(ESettingsLevelEnum::SL_User).CurrentScene = FName(Scene);
    Hub->CompositeSettings();
    for (int I = 0; I < 3; ++I) Engine.GetLoop().Tick();
  }
  AHDRIBackdrop* Backdrop() const {
    for (AActor* Actor : Engine.GetWorld()->GetActors())
      if (auto* B = Cast<AHDRIBackdrop>(Actor); IsValid(B)) return B;
    return nullptr;
  }
};

TEST_F(HDRSceneContentTest, TheBackdropFollowsTheCurrentHdrRowsProjection) {
  Show("SceneHDR:HDR");
  ASSERT_NE(Hub->GetCurrentSceneLevel(), nullptr);
  EXPECT_NE(Cast<ABP_HDRScene>(Hub->GetCurrentSceneLevel()->GetLevelScriptActor()), nullptr);
  AHDRIBackdrop* Placed = Backdrop();
  ASSERT_NE(Placed, nullptr) << "the HDR scene places its backdrop";
  EXPECT_EQ(Placed->Shape, kelvo::renderer::EBackdropShape::Dome);
  EXPECT_FLOAT_EQ(Placed->ProjectionHeight, 170.0f);

  // The user's adjustment of a row's height reaches the backdrop when the row becomes current.
  FJsonObject Scene;
  Scene.Values = kelvo::json::ParseObject(R"({"HDR": {"SceneHDR:Grey": {"Height": 120}}})")->Values;
  Hub->AccessLevel(ESettingsLevelEnum::SL_User).Scenes.Add("SceneHDR:HDR", Scene);
  Hub->SetCurrentHdrRow(FName("SceneHDR:Grey"));
  EXPECT_FLOAT_EQ(Placed->ProjectionHeight, 120.0f);
  // And the scene's settings now record the choice.
  const FJsonObject* Saved = Hub->AccessLevel(ESettingsLevelEnum::SL_User).Scenes.Find("SceneHDR:HDR");
  ASSERT_NE(Saved, nullptr);
  FString Current;
  EXPECT_TRUE(Saved->TryGetStringField("CurrentHDR", Current));
  EXPECT_EQ(Current, "SceneHDR:Grey");

  // The content keeps the shadow out of the alpha mask unless its script says otherwise.
  EXPECT_FALSE(Placed->bShadowInAlphaMask);
  auto* Script = Cast<ABP_HDRScene>(Hub->GetCurrentSceneLevel()->GetLevelScriptActor());
  ASSERT_NE(Script, nullptr);
  Script->bShadowInAlphaMask = true;
  Hub->SetCurrentHdrRow(FName("SceneHDR:Studio"));
  EXPECT_TRUE(Placed->bShadowInAlphaMask);
}

TEST_F(HDRSceneContentTest, TheFlatBackgroundSceneHasNoBackdrop) {
  Show("Scene_FlatBackground:FlatBackground");  // the command line's HDR scene shows first
  Show("Scene_FlatBackground:FlatBackground");
  ASSERT_EQ(Hub->GetCurrentSceneRowName(), FName("Scene_FlatBackground:FlatBackground"));
  ASSERT_NE(Hub->GetCurrentSceneLevel(), nullptr);
  EXPECT_EQ(Backdrop(), nullptr);
}

}  // namespace
