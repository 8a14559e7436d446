/*
 * Checks the focus plane that a cine camera component shows for debugging, using a bare world and
 * the registered content. The component's mesh and material come from the content; turning the
 * flag on and ticking the world makes the plane and its dynamic material. Turning the flag off and
 * on, with a tick after each, makes it anew.
 */
#include <gtest/gtest.h>

#include "content/KelvoContent.h"
#include "engine/components/StaticMesh.h"
#include "engine/components/StaticMeshComponent.h"
#include "engine/framework/World.h"
#include "engine/image/Material.h"
#include "render/components/KelvoCineCameraComponent.h"

namespace {

// The focus plane over the content's own unit plane and translucent material.
class FocusPlaneContentTest : public ::testing::Test {
 protected:
  // The camera gets its mesh and material without being handed them, so the content has to be
  // registered before one is made.
  static void SetUpTestSuite() { kelvo::content::RegisterContent(); }
  void SetUp() override {
    World = NewObject<UWorld>(nullptr, FName("FocusPlaneWorld"));
    Camera = World->SpawnActor<AActor>()->AddComponent<UKelvoCineCameraComponent>("Camera");
    ASSERT_NE(Camera, nullptr);
    World->BeginPlay();
  }
  void TearDown() override { World->EndPlay(EEndPlayReason::Quit); }
  // A missing material instance fails the check and gives a default colour instead of a null
  // access.
  FLinearColor PlaneColor() const {
    FLinearColor Color;
    EXPECT_NE(Camera->KelvoDebugFocusPlaneMID, nullptr);
    if (Camera->KelvoDebugFocusPlaneMID)
      Camera->KelvoDebugFocusPlaneMID->GetVectorParameterValue(FName("Color"), Color);
    return Color;
  }

  UWorld* World = nullptr;
  UKelvoCineCameraComponent* Camera = nullptr;
};

TEST_F(FocusPlaneContentTest, ThePlaneIsTheContentsUnitPlaneTintedOnceWhenMade) {
  ASSERT_NE(Camera->KelvoFocusPlaneVisualizationMesh, nullptr);
  ASSERT_NE(Camera->FocusPlaneMaterial, nullptr);
  EXPECT_EQ(Camera->FocusPlaneMaterial->GetBlendMode(), EBlendMode::BLEND_Translucent);
  // A flat square is two triangles of three corners, hence 6.
  EXPECT_EQ(Camera->KelvoFocusPlaneVisualizationMesh->Triangles.size(), 6u);

  Camera->bDebugFocusPlaneVisible = true;
  World->Tick(0.1f);
  ASSERT_NE(Camera->KelvoDebugFocusPlaneComponent, nullptr);
  EXPECT_EQ(Camera->KelvoDebugFocusPlaneComponent->GetStaticMesh(), Camera->KelvoFocusPlaneVisualizationMesh);
  EXPECT_EQ(Camera->KelvoDebugFocusPlaneComponent->GetMaterial(0), Camera->KelvoDebugFocusPlaneMID);
  EXPECT_EQ(PlaneColor(), FLinearColor(1.0f, 0.0f, 0.0f, 0.2f));

  // A new colour shows on the next plane only.
  Camera->FocusPlaneColor = FLinearColor(0.0f, 1.0f, 0.0f, 0.5f);
  World->Tick(0.1f);
  EXPECT_EQ(PlaneColor(), FLinearColor(1.0f, 0.0f, 0.0f, 0.2f));
  // The tick between off and on lets the component drop the old plane; the colour is read when the
  // next is made.
  Camera->bDebugFocusPlaneVisible = false;
  World->Tick(0.1f);
  Camera->bDebugFocusPlaneVisible = true;
  World->Tick(0.1f);
  EXPECT_EQ(PlaneColor(), FLinearColor(0.0f, 1.0f, 0.0f, 0.5f));

  // Every camera shares the assets.
  auto* Other = NewObject<UKelvoCineCameraComponent>(GetTransientPackage());
  EXPECT_EQ(Other->FocusPlaneMaterial, Camera->FocusPlaneMaterial);
  EXPECT_EQ(Other->KelvoFocusPlaneVisualizationMesh, Camera->KelvoFocusPlaneVisualizationMesh);
}

}  // namespace
