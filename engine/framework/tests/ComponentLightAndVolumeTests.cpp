/*
 * Spawns lights and a volume into a new world for each test and checks that the actors pass
 * settings on to their root components. Lights are handled through the shared base class, so one
 * loop covers the four kinds. The volume test follows one box through scaling, turning, resizing
 * and moving, and reads its bounds after each change without ticking the world.
 */
#include <gtest/gtest.h>

#include "engine/framework/LightActors.h"
#include "engine/framework/Volume.h"
#include "engine/framework/World.h"

namespace {

void ExpectNear(const FVector& actual, const FVector& expected, double tol = 1e-9) {
  EXPECT_NEAR(actual.X, expected.X, tol);
  EXPECT_NEAR(actual.Y, expected.Y, tol);
  EXPECT_NEAR(actual.Z, expected.Z, tol);
}

struct LightAndVolumeTest : ::testing::Test {
  UWorld* World = nullptr;

  void SetUp() override { World = NewObject<UWorld>(nullptr, FName("LightWorld")); }
  void TearDown() override {
    World->MarkAsGarbage();
    CollectGarbage();
  }
};

TEST_F(LightAndVolumeTest, LightActorsAreTheirComponentAndShineForward) {
  struct Case {
    UClass* Actor;
    UClass* Component;
  };
  const Case cases[] = {{APointLight::StaticClass(), UPointLightComponent::StaticClass()},
                        {ASpotLight::StaticClass(), USpotLightComponent::StaticClass()},
                        {ARectLight::StaticClass(), URectLightComponent::StaticClass()},
                        {ADirectionalLight::StaticClass(), UDirectionalLightComponent::StaticClass()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Actor->GetName());
    // Pointing straight down.
    ALight* light = World->SpawnActor<ALight>(c.Actor, FVector(0, 0, 300), FRotator(-90, 0, 0));
    ASSERT_NE(light, nullptr);
    ULightComponent* component = light->GetLightComponent();
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(component->GetClass(), c.Component);
    EXPECT_EQ(light->GetRootComponent(), component);
    EXPECT_EQ(component->GetName(), "LightComponent0");
    ExpectNear(component->GetDirection(), {0, 0, -1});

    EXPECT_TRUE(light->IsEnabled());
    // Switching the light off shows up as the component's visible flag being cleared; brightness
    // and colour can still be set while it is off.
    light->ToggleEnabled();
    EXPECT_FALSE(component->GetVisibleFlag());
    light->SetBrightness(42);
    light->SetLightColor({1, 0.5f, 0.25f});
    EXPECT_FLOAT_EQ(component->Intensity, 42);
    EXPECT_EQ(component->GetLightColor(), FLinearColor(1, 0.5f, 0.25f));
  }
  EXPECT_EQ(World->SpawnActor<ALight>(ALight::StaticClass()), nullptr) << "the base has no light of its own";
}

TEST_F(LightAndVolumeTest, SpotConeAnglesAreKeptInOrder) {
  USpotLightComponent* spot = World->SpawnActor<ASpotLight>()->GetSpotLightComponent();
  struct Case {
    float Inner, Outer, ClampedInner, ClampedOuter;
  };
  // An outer angle below the inner one is raised to it, so 40 and 20 give 40 and 40. Out of range,
  // -5 becomes 0 and 120 becomes 89.
  for (const Case& c : {Case{10, 30, 10, 30}, Case{40, 20, 40, 40}, Case{-5, 120, 0, 89}}) {
    // Both angles are set before either is read, since the clamped outer angle depends on the
    // inner one and the light still holds the values of the row before.
    spot->SetInnerConeAngle(c.Inner);
    spot->SetOuterConeAngle(c.Outer);
    EXPECT_FLOAT_EQ(spot->GetClampedInnerConeAngle(), c.ClampedInner);
    EXPECT_FLOAT_EQ(spot->GetClampedOuterConeAngle(), c.ClampedOuter);
  }
}

TEST_F(LightAndVolumeTest, VolumeBoundsAreItsBrushBox) {
  AVolume* volume = World->SpawnActor<AVolume>(nullptr, FTransform(FRotator(0, 90, 0), {0, 0, 100}, {2, 1, 1}));
  ASSERT_NE(volume, nullptr);
  UBrushComponent* brush = volume->GetBrushComponent();
  EXPECT_EQ(volume->GetRootComponent(), brush);

  // The default brush is a 200 cube: scaled (2, 1, 1) and turned a quarter, it
  // is 200 wide along world X and 400 along world Y.
  const USceneComponent* root = volume->GetRootComponent();
  ExpectNear(root->Bounds.Origin, {0, 0, 100});
  ExpectNear(root->Bounds.BoxExtent, {100, 200, 100});

  brush->SetBoxExtent({10, 20, 30});
  // Extents are half sizes, and the scale applies before the turn: (10, 20, 30) × (2, 1, 1) = (20,
  // 20, 30). The quarter turn swaps X and Y, which are equal here, so the world bounds below have
  // the same numbers.
  ExpectNear(brush->GetScaledBoxExtent(), {20, 20, 30});
  ExpectNear(root->Bounds.BoxExtent, {20, 20, 30});
  FVector origin, extent;
  volume->GetActorBounds(false, origin, extent);
  ExpectNear(origin, {0, 0, 100});
  ExpectNear(extent, {20, 20, 30});

  volume->SetActorLocation({50, 0, 0});
  // The bounds follow the move at once, with no tick needed in between.
  ExpectNear(root->Bounds.Origin, {50, 0, 0});
  EXPECT_TRUE(volume->GetBrushComponent()->bHiddenInGame) << "a region, not something drawn";
}

}  // namespace
