/*
 * Traces lines against a procedural mesh and checks the hit point, the face and section behind it,
 * and the cases that must miss. The fixture builds a fresh world holding one actor with two
 * parallel quads, so a trace along +X meets the near quad first and the far one once the near is
 * gone. One test starts its trace from a possessed camera instead of fixed points. The console
 * variable test at the end stands apart and does not use the fixture.
 */
#include <gtest/gtest.h>

#include "engine/core/ConsoleManager.h"
#include "engine/framework/Actor.h"
#include "engine/framework/CameraComponent.h"
#include "engine/framework/PlayerController.h"
#include "engine/framework/ProceduralMeshComponent.h"
#include "engine/framework/World.h"

namespace {

// Two unit quads facing -X at x = 100 (section 0, near) and x = 200 (section 1, far).
struct CollisionTest : ::testing::Test {
  UWorld* World = nullptr;
  AActor* Actor = nullptr;
  UProceduralMeshComponent* Mesh = nullptr;

  void SetUp() override {
    World = NewObject<UWorld>(nullptr, FName("TraceWorld"));
    Actor = World->SpawnActor<AActor>();
    Mesh = Actor->AddComponent<UProceduralMeshComponent>("Mesh");
    Actor->SetRootComponent(Mesh);
    Mesh->RegisterComponent();
    for (int32 Section = 0; Section < 2; ++Section) {
      const double X = 100.0 * (Section + 1);
      // Four corners make two triangles that share the diagonal from corner 0 to corner 2. The
      // quad reaches 50 either way in Y and Z, so a trace at y = 10 hits and one at y = 80 misses.
      // The final true asks for collision, without which traces would pass through.
      Mesh->CreateMeshSection_LinearColor(Section, {{X, -50, -50}, {X, 50, -50}, {X, 50, 50}, {X, -50, 50}},
                                          {0, 1, 2, 0, 2, 3}, {}, {}, {}, {}, {}, {}, {}, true);
    }
  }
  void TearDown() override {
    // Marking the world and collecting at once frees this test's objects before the next SetUp
    // builds its own.
    World->MarkAsGarbage();
    CollectGarbage();
  }
};

TEST_F(CollisionTest, NearestTriangleIsHitWithItsFaceAndSection) {
  FCollisionQueryParams Params(FName("Test"), true);
  // The face index has to be requested, and the section lookup below depends on it.
  Params.bReturnFaceIndex = true;
  FHitResult Hit;
  ASSERT_TRUE(
      World->LineTraceSingleByChannel(Hit, {0, 10, 10}, {1000, 10, 10}, ECollisionChannel::ECC_Visibility, Params));
  EXPECT_NEAR(Hit.Location.X, 100.0, 1e-9);
  EXPECT_NEAR(Hit.Distance, 100.0, 1e-9);
  EXPECT_EQ(Hit.GetComponent(), Mesh);
  EXPECT_EQ(Hit.GetActor(), Actor);
  EXPECT_LT(Hit.Normal.X, 0.0) << "faces the trace";
  // Starting at -1 shows that the 0 was written by the call. The trace runs through y = z, the
  // edge both triangles share, so the test checks the section and not a particular face.
  int32 Section = -1;
  Mesh->GetMaterialFromCollisionFaceIndex(Hit.FaceIndex, Section);
  EXPECT_EQ(Section, 0);

  // Faces of the second section are counted after the first one's two.
  Mesh->ClearMeshSection(0);
  ASSERT_TRUE(
      World->LineTraceSingleByChannel(Hit, {0, 10, 10}, {1000, 10, 10}, ECollisionChannel::ECC_Visibility, Params));
  EXPECT_NEAR(Hit.Location.X, 200.0, 1e-9);
  Mesh->GetMaterialFromCollisionFaceIndex(Hit.FaceIndex, Section);
  EXPECT_EQ(Section, 1);
}

TEST_F(CollisionTest, MissesShortTracesIgnoredActorsAndActorsWithoutCollision) {
  FHitResult Hit;
  // The trace stops at x = 99, one unit short of the near quad.
  EXPECT_FALSE(World->LineTraceSingleByChannel(Hit, {0, 0, 0}, {99, 0, 0}, ECollisionChannel::ECC_Visibility));
  EXPECT_FALSE(World->LineTraceSingleByChannel(Hit, {0, 80, 0}, {1000, 80, 0}, ECollisionChannel::ECC_Visibility));
  EXPECT_FALSE(World->LineTraceSingleByChannel(Hit, {0, 0, 0}, {1000, 0, 0}, ECollisionChannel::ECC_Visibility,
                                               FCollisionQueryParams(FName("Test"), true, Actor)));
  Actor->SetActorEnableCollision(false);
  EXPECT_FALSE(World->LineTraceSingleByChannel(Hit, {0, 0, 0}, {1000, 0, 0}, ECollisionChannel::ECC_Visibility));
  int32 Section = 0;
  // The mesh has four triangles, so face 99 does not exist. The lookup returns null and overwrites
  // the 0 in Section with -1.
  EXPECT_EQ(Mesh->GetMaterialFromCollisionFaceIndex(99, Section), nullptr);
  EXPECT_EQ(Section, -1);
}

TEST_F(CollisionTest, ScreenCentreTracesAlongThePawnCamera) {
  auto* Pawn = World->SpawnActor<APawn>();
  auto* Camera = Pawn->AddComponent<UCameraComponent>("Camera");
  Pawn->SetRootComponent(Camera);
  Camera->RegisterComponent();
  auto* Controller = World->SpawnActor<APlayerController>();
  // The controller takes its view from the possessed pawn, whose root is the camera at the origin
  // looking along +X.
  Controller->Possess(Pawn);
  // Without a game viewport the view is 1280x720.
  FVector Location, Direction;
  ASSERT_TRUE(Controller->DeprojectScreenPositionToWorld(640, 360, Location, Direction));
  EXPECT_NEAR(Direction.X, 1.0, 1e-9);
  // The right edge is 640 pixels from the centre, half the view width. At a 90 degree view the
  // tangent of the half angle is 1, so Y equals X.
  ASSERT_TRUE(Controller->DeprojectScreenPositionToWorld(1280, 360, Location, Direction));
  EXPECT_NEAR(Direction.Y / Direction.X, 1.0, 1e-9) << "the right edge is 45 degrees off a 90 degree view";
  FHitResult Hit;
  EXPECT_TRUE(Controller->GetHitResultAtScreenPosition({640, 360}, ECollisionChannel::ECC_Visibility,
                                                       FCollisionQueryParams(), Hit));
  EXPECT_EQ(Hit.GetComponent(), Mesh);
}

TEST(ConsoleVariableChangeTest, CallbacksRunOnAcceptedSetsUntilRemoved) {
  IConsoleVariable* Variable =
      IConsoleManager::Get().RegisterConsoleVariable("Test.Collision.OnChanged", 1, "test variable");
  int32 Seen = 0;
  // The callback refers to the local Seen, so it must not run after this test returns;
  // RemoveOnChanged below ends it.
  const uint64 Id = Variable->AddOnChanged([&Seen](IConsoleVariable* Changed) { Seen = Changed->GetInt(); });
  Variable->Set("5", ECVF_SetByConsole);
  EXPECT_EQ(Seen, 5);
  Variable->Set("6", ECVF_SetByCode);  // ranks below the console: ignored, no callback
  EXPECT_EQ(Seen, 5);
  Variable->RemoveOnChanged(Id);
  Variable->Set("7", ECVF_SetByConsole);
  EXPECT_EQ(Seen, 5);
}

}  // namespace
