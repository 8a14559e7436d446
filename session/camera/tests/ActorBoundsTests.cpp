#include <gtest/gtest.h>

#include <cmath>
#include <span>

#include "engine/framework/Actor.h"
#include "engine/framework/PrimitiveComponent.h"
#include "engine/framework/World.h"
#include "session/camera/ActorBounds.h"
#include "session/camera/ActorFraming.h"
#include "session/tests/BoxPrimitiveComponent.h"
#include "session/tests/KelvoTestEngine.h"

namespace {

using kelvo::test::FKelvoTestEngine;

class ActorBoundsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Engine.Started()) << Engine.GetStartError();
    World = Engine.GetWorld();
    ASSERT_NE(World, nullptr);
  }
  // An actor at Placement holding Box, its component turned and moved inside the actor.
  AActor* Spawn(const FTransform& Placement, const FBox& Box, const FTransform& Relative) {
    AActor* Actor = World->SpawnActor<AActor>();
    Actor->SetRootComponent(Actor->AddComponent<USceneComponent>(FName("Root")));
    auto* Component = Actor->AddComponent<UBoxPrimitiveComponent>(FName("Mesh"));
    Component->SetupAttachment(Actor->GetRootComponent());
    Component->SetRelativeTransform(Relative);
    Component->SetBox(Box);
    Actor->SetActorTransform(Placement);
    return Actor;
  }

  FKelvoTestEngine Engine;
  UWorld* World = nullptr;
};

// Models come in every size: a ring of 1 cm, a chair, a car, a house, a
// ship, a stadium of 1 km. Each is measured in its own space however it
// stands, and a square 90-degree view of it stands twice its half size
// back from its centre.
TEST_F(ActorBoundsTest, BoxesFromACentimetreToAKilometreMeasureAndFrameInProportion) {
  struct FCase {
    const char* Label;
    FVector HalfSize;
    FVector Offset;
    FTransform Placement;
  };
  const FCase Cases[] = {
      {"1 cm ring", {0.5, 0.5, 0.25}, {0, 0, 0.5}, FTransform(FRotator(0, 30, 0), {12, -4, 80})},
      {"1 m chair", {50, 45, 50}, {0, 0, 100}, FTransform(FRotator(5, -60, 0), {300, 200, 0}, {2, 2, 2})},
      {"5 m car", {250, 100, 75}, {0, 0, 150}, FTransform(FRotator(0, 90, 10), {-5000, 0, 0})},
      {"20 m house", {1000, 800, 600}, {100, 0, 1200}, FTransform(FRotator(0, 0, 0), {0, 1e5, 0}, {0.5, 0.5, 0.5})},
      {"200 m ship", {1e4, 1.5e3, 2e3}, {0, 0, 4e3}, FTransform(FRotator(0, 45, 0), {1e5, 1e5, -100})},
      {"1 km stadium", {5e4, 4e4, 5e3}, {0, 0, 1e4}, FTransform(FRotator(0, 170, 0), {-2e5, 3e4, 0}, {3, 3, 3})},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.Label);
    const FBox Local(-Case.HalfSize, Case.HalfSize);
    AActor* Actor = Spawn(Case.Placement, Local, FTransform(Case.Offset));
    const FTransform Before = Actor->GetActorTransform();
    const double Tolerance = Case.HalfSize.GetMax() * 1e-6;

    const FBox Bounds = kelvo::camera::MeasureActorBounds(Actor, {}, false);
    ASSERT_TRUE(Bounds.IsValid);
    const FVector Min = Case.Offset - Case.HalfSize;
    const FVector Max = Case.Offset + Case.HalfSize;
    EXPECT_TRUE(Bounds.Min.Equals(Min, Tolerance)) << Bounds.Min.X << " " << Bounds.Min.Y << " " << Bounds.Min.Z;
    EXPECT_TRUE(Bounds.Max.Equals(Max, Tolerance)) << Bounds.Max.X << " " << Bounds.Max.Y << " " << Bounds.Max.Z;
    EXPECT_TRUE(Actor->GetActorTransform().Equals(Before, 1e-9)) << "put back where it stood";

    // Each model stands above its pivot: including the pivot reaches down to it.
    EXPECT_GT(Bounds.Min.Z, 0.0);
    EXPECT_NEAR(kelvo::camera::MeasureActorBounds(Actor, {}, true).Min.Z, 0.0, Tolerance);

    // Framed along X at the identity, in world units the box is the actor's scale times the local one.
    Actor->SetActorTransform(FTransform(FRotator::ZeroRotator(), Before.GetLocation(), Before.GetScale3D()));
    AActor* const Actors[] = {Actor};
    FVector Target;
    float Distance = 0;
    ASSERT_TRUE(kelvo::camera::FrameActors(Actors, {{1, 0, 0}, 90.0f, 1.0f}, {}, Target, Distance));
    const FVector Scale = Before.GetScale3D();
    const FVector WorldHalf(Case.HalfSize.X * Scale.X, Case.HalfSize.Y * Scale.Y, Case.HalfSize.Z * Scale.Z);
    // The near face stands HalfX in front of the centre; the wider of Y and Z needs HalfYZ / tan(45°) more.
    const double Expected = std::max(WorldHalf.Y, WorldHalf.Z) + WorldHalf.X;
    EXPECT_NEAR(Distance, Expected, Expected * 1e-5);
    const FVector Centre =
        Before.GetLocation() + FVector(Case.Offset.X * Scale.X, Case.Offset.Y * Scale.Y, Case.Offset.Z * Scale.Z);
    EXPECT_NEAR((Target - Centre).Size(), 0.0, Expected * 1e-5);
    Actor->Destroy();
  }
}

TEST_F(ActorBoundsTest, NothingToMeasureGivesAnInvalidBoxAtTheOrigin) {
  const FBox None = kelvo::camera::MeasureActorBounds(nullptr, {}, true);
  EXPECT_FALSE(None.IsValid);
  EXPECT_EQ(None.Min, FVector());
  EXPECT_EQ(None.Max, FVector());

  AActor* Actor = Spawn(FTransform(FVector(10, 20, 30)), FBox({-1, -1, -1}, {1, 1, 1}), FTransform::Identity());
  const FBox Filtered = kelvo::camera::MeasureActorBounds(Actor, {"Mes"}, false);
  EXPECT_FALSE(Filtered.IsValid) << "a partial name matches no component";
  EXPECT_TRUE(kelvo::camera::MeasureActorBounds(Actor, {"MESH"}, false).IsValid);
}

}  // namespace
