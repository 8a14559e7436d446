/*
 * Checks that typing a roll into the transform panel turns the open model while its lowest point
 * and horizontal centre stay where they were. The test imports a model into the hub's current
 * subject, measures its vertex box, sets the panel's roll box and measures again.
 */
#include <gtest/gtest.h>

#include "content/KelvoContent.h"
#include "content/tests/ContentTestFixture.h"
#include "content/ui/SettingsPanels.h"
#include "engine/core/Paths.h"
#include "engine/framework/GameplayStatics.h"
#include "engine/framework/PlayerController.h"
#include "engine/framework/World.h"
#include "engine/widgets/CommonWidgets.h"
#include "model/SubjectActor.h"
#include "model/placement/TurnOnBase.h"
#include "session/KelvoSubsystem.h"

namespace {

class TransformPanelTest : public kelvo::content::test::FContentTest {
 protected:
  TransformPanelTest()
      : FContentTest("-CurrentScene=SceneHDR:HDR -CurrentHDR=SceneHDR:Studio", kelvo::content::GameModeClass()) {}
};

TEST_F(TransformPanelTest, TheRotationBoxesTurnTheModelOnItsBase) {
  Hub->CompositeSettings();
  Engine.GetLoop().Tick();
  ASubjectActor* Subject = Hub->GetCurrentSubject();
  ASSERT_NE(Subject, nullptr);
  const FString Vase =
      FPaths::ConvertRelativePathToFull(kelvo::content::GetContentRoot() + "../examples/models/Vase/Vase.gltf");
  ASSERT_EQ(Subject->ImportScene(Vase, false), Vase);
  const std::optional<FBox> Standing = kelvo::placement::WorldVertexBox(*Subject);
  ASSERT_TRUE(Standing.has_value());

  auto* Panel = CreateWidget<UWBP_ModelTransform>(UGameplayStatics::GetPlayerController(Engine.GetWorld(), 0));
  ASSERT_NE(Panel, nullptr);
  Panel->Initialize();
  auto* Roll = Cast<USpinBox>(Panel->GetWidgetFromName("RollSpin"));
  ASSERT_NE(Roll, nullptr);
  // The test never sets the actor's rotation itself, so the 30 degrees checked next can only have
  // come through the panel.
  Roll->SetValue(30.0f);
  EXPECT_DOUBLE_EQ(Subject->GetRootComponent()->GetRelativeRotation().Roll, 30.0);
  const std::optional<FBox> Rolled = kelvo::placement::WorldVertexBox(*Subject);
  ASSERT_TRUE(Rolled.has_value());
  // A plain roll about the actor's origin would in general shift both the lowest point and the
  // centre, so these checks hold only if the location is corrected along with the rotation.
  EXPECT_NEAR(Rolled->Min.Z, Standing->Min.Z, 1e-2) << "its base neither sinks nor lifts";
  EXPECT_NEAR(Rolled->GetCenter().X, Standing->GetCenter().X, 1e-2);
  EXPECT_NEAR(Rolled->GetCenter().Y, Standing->GetCenter().Y, 1e-2);
  EXPECT_GT(Rolled->Max.Z - Rolled->Min.Z, 0.0);
}

}  // namespace
