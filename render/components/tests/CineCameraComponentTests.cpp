/*
 * Checks that the focus plane appears, follows and disappears with its flag, and that destroying
 * it by hand keeps it away. The fixture puts the camera at a known place and heading with a manual
 * focus distance, so the plane's position can be worked out exactly. Changes are made between
 * world ticks, because the plane reacts to the flag and the focus when the component ticks. The
 * last test needs no world and ticks a camera without an owner directly.
 */
#include <gtest/gtest.h>

#include "engine/components/StaticMeshComponent.h"
#include "engine/framework/World.h"
#include "render/components/KelvoCineCameraComponent.h"

namespace {

// Without the content's assets mounted: the plane still stands at the focus,
// without a mesh or a tint.
class CineCameraComponentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    World = NewObject<UWorld>(nullptr, FName("CineCameraWorld"));
    AActor* Holder = World->SpawnActor<AActor>(nullptr, FVector(10, 20, 30), FRotator(0, 90, 0));
    Camera = Holder->AddComponent<UKelvoCineCameraComponent>("Camera");
    ASSERT_NE(Camera, nullptr);
    Holder->SetRootComponent(Camera);
    // Placed again after becoming the root, since from here the camera's own transform says where
    // the actor stands.
    Camera->SetWorldLocationAndRotation(FVector(10, 20, 30), FRotator(0, 90, 0));
    FCameraFocusSettings Focus;
    Focus.ManualFocusDistance = 250.0f;
    Camera->SetFocusSettings(Focus);
    World->BeginPlay();
  }
  void TearDown() override { World->EndPlay(EEndPlayReason::Quit); }

  UWorld* World = nullptr;
  UKelvoCineCameraComponent* Camera = nullptr;
};

TEST_F(CineCameraComponentTest, ThePlaneComesAndGoesWithTheFlagAtTheNextTick) {
  // The flag is off by default, so a tick alone makes no plane.
  World->Tick(0.1f);
  EXPECT_EQ(Camera->KelvoDebugFocusPlaneComponent, nullptr);
  Camera->bDebugFocusPlaneVisible = true;
  EXPECT_EQ(Camera->KelvoDebugFocusPlaneComponent, nullptr) << "not before the tick";
  World->Tick(0.1f);
  // Kept in a local because the camera drops its own pointer when the plane goes, and the test
  // still looks at the component after that.
  UStaticMeshComponent* Plane = Camera->KelvoDebugFocusPlaneComponent;
  ASSERT_NE(Plane, nullptr);
  EXPECT_EQ(Plane->GetOwner(), Camera->GetOwner());
  EXPECT_TRUE(Plane->IsAttachedTo(Camera));
  EXPECT_TRUE(Plane->IsRegistered());
  EXPECT_EQ(Plane->GetCollisionProfileName(), FName("NoCollision"));
  EXPECT_FALSE(Plane->CastShadow);
  EXPECT_FALSE(Plane->bSelectable);
  EXPECT_EQ(Plane->GetRelativeScale3D(), FVector(10000, 10000, 1));
  // Yaw 90 looks along +Y: the plane stands 250 units that way.
  EXPECT_NEAR((Plane->GetComponentLocation() - FVector(10, 270, 30)).Size(), 0.0, 1e-3);

  // Focus moved: the plane follows in the same tick.
  FCameraFocusSettings Nearer = Camera->FocusSettings;
  // From Y = 20 the plane should now stand at 20 + 100 = 120.
  Nearer.ManualFocusDistance = 100.0f;
  Camera->SetFocusSettings(Nearer);
  World->Tick(0.1f);
  EXPECT_NEAR((Plane->GetComponentLocation() - FVector(10, 120, 30)).Size(), 0.0, 1e-3);

  Camera->bDebugFocusPlaneVisible = false;
  World->Tick(0.1f);
  EXPECT_EQ(Camera->KelvoDebugFocusPlaneComponent, nullptr);
  EXPECT_TRUE(Plane->IsBeingDestroyed());
}

TEST_F(CineCameraComponentTest, DestroyingThePlaneClearsTheFlagWithOrWithoutAPlane) {
  Camera->bDebugFocusPlaneVisible = true;
  // No tick has run since the flag was set, so the call finds no plane and must still clear the
  // flag.
  EXPECT_TRUE(Camera->CallFunctionByName<void()>("DestroyKelvoDebugFocusPlane"));
  EXPECT_FALSE(Camera->bDebugFocusPlaneVisible);
  Camera->bDebugFocusPlaneVisible = true;
  World->Tick(0.1f);
  UStaticMeshComponent* Plane = Camera->KelvoDebugFocusPlaneComponent;
  ASSERT_NE(Plane, nullptr);
  Camera->DestroyKelvoDebugFocusPlane();
  EXPECT_FALSE(Camera->bDebugFocusPlaneVisible);
  EXPECT_EQ(Camera->KelvoDebugFocusPlaneComponent, nullptr);
  EXPECT_EQ(Camera->KelvoDebugFocusPlaneMID, nullptr);
  EXPECT_FALSE(Plane->GetVisibleFlag());
  // Had the flag stayed set, this tick would build a new plane.
  World->Tick(0.1f);
  EXPECT_EQ(Camera->KelvoDebugFocusPlaneComponent, nullptr) << "stays off";
}

TEST(CineCameraComponent, ACameraWithoutAnOwnerMakesNoPlaneButStillFocuses) {
  auto* Loose = NewObject<UKelvoCineCameraComponent>(GetTransientPackage());
  Loose->bDebugFocusPlaneVisible = true;
  FCameraFocusSettings Focus;
  Focus.ManualFocusDistance = 400.0f;
  Loose->SetFocusSettings(Focus);
  // Ticked by hand, as this camera belongs to no actor that a world would tick.
  Loose->TickComponent(0.1f, LEVELTICK_All, nullptr);
  EXPECT_EQ(Loose->KelvoDebugFocusPlaneComponent, nullptr);
  EXPECT_FLOAT_EQ(Loose->CurrentFocusDistance, 400.0f) << "the base tick ran";
  // Failing to make a plane does not clear the flag, so each later tick tries again.
  EXPECT_TRUE(Loose->bDebugFocusPlaneVisible);
}

}  // namespace
