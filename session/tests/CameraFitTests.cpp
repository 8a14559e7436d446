/*
 * Checks the hub's actor bounds, camera fits, angle unwinding and bound zoom against values worked
 * out by hand. The fixture starts an engine, takes its world and hub, and spawns actors made of
 * plain boxes, so an expected distance follows from a half size of 50 and a tangent. Small classes
 * stand in for content: a component that gives its vertices, a level script that answers the
 * zoom-fit event, and a streaming level described in memory. The scene-level test has to tick the
 * world before the level's script can answer. The last tests go through CallFunctionByName, the
 * way content reaches the same operations.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include "engine/framework/CameraActors.h"
#include "engine/framework/Level.h"
#include "engine/framework/LevelScriptActor.h"
#include "engine/framework/LevelStreaming.h"
#include "engine/framework/PrimitiveComponent.h"
#include "engine/framework/World.h"
#include "session/KelvoSubsystem.h"
#include "session/camera/CameraFitPointSource.h"
#include "session/camera/CameraFitter.h"
#include "session/tests/BoxPrimitiveComponent.h"
#include "session/tests/KelvoTestEngine.h"
#include "session/tests/KelvoSubsystemTestAccess.h"

namespace {

using kelvo::test::FKelvoTestEngine;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();
const double Sqrt2 = std::numbers::sqrt2;

// Compares axis by axis, so the distance between two accepted points can be up to √3 times the
// tolerance.
void ExpectNear(const FVector& Actual, const FVector& Expected, double Tolerance = 1e-3) {
  EXPECT_NEAR(Actual.X, Expected.X, Tolerance);
  EXPECT_NEAR(Actual.Y, Expected.Y, Tolerance);
  EXPECT_NEAR(Actual.Z, Expected.Z, Tolerance);
}

// Validity is checked apart from the corners, because an invalid box has zero corners and could
// pass for a box that is merely empty at the origin.
void ExpectBox(const FBox& Actual, const FVector& Min, const FVector& Max, double Tolerance = 1e-6) {
  EXPECT_TRUE(Actual.IsValid);
  ExpectNear(Actual.Min, Min, Tolerance);
  ExpectNear(Actual.Max, Max, Tolerance);
}

// A primitive that knows its vertices: an octahedron with its corners 10 out
// along each axis. Its bounds are the looser box around it.
class UCameraFitOctahedronComponent : public UPrimitiveComponent, public ICameraFitPointSource {
  KELVO_CLASS(UCameraFitOctahedronComponent, UPrimitiveComponent)
 public:
  // Deliberately larger than the vertices need: turned 45° about Z, this box reaches 10·√2 ≈ 14.14
  // in X and Y, while the vertices reach only 10/√2 ≈ 7.07. A measurement therefore shows which of
  // the two it used.
  FBoxSphereBounds CalcBounds(const FTransform& LocalToWorld) const override {
    return FBoxSphereBounds(FBox({-10, -10, -10}, {10, 10, 10})).TransformBy(LocalToWorld);
  }
  void AddCameraFitPoints(FCameraFitter& Fitter) const override {
    // The vertices go in untransformed, in the component's own space; placing them is left to the
    // fitter.
    for (const FVector& Vertex : {FVector(10, 0, 0), FVector(-10, 0, 0), FVector(0, 10, 0), FVector(0, -10, 0),
                                  FVector(0, 0, 10), FVector(0, 0, -10)})
      Fitter.AddPoint(Vertex);
  }
};
KELVO_IMPLEMENT_CLASS(UCameraFitOctahedronComponent, "CameraFitOctahedronComponent", "/Script/KELVOTests")

// A cube of size 100 about its pivot, as a scene level places it.
class ACameraFitCubeActor : public AActor {
  KELVO_CLASS(ACameraFitCubeActor, AActor)
 public:
  // A level description names only a class, a name and a transform, so the actor has to bring its
  // shape with it from the constructor.
  ACameraFitCubeActor() {
    SetRootComponent(AddComponent<USceneComponent>(FName("Root")));
    auto* Cube = AddComponent<UBoxPrimitiveComponent>(FName("Cube"));
    Cube->SetupAttachment(GetRootComponent());
    Cube->SetBox(FBox({-50, -50, -50}, {50, 50, 50}));
  }
};
KELVO_IMPLEMENT_CLASS(ACameraFitCubeActor, "CameraFitCubeActor", "/Script/KELVOTests")

// A scene's level script that wants every other actor of its level framed.
class ACameraFitSceneScript : public ALevelScriptActor {
  KELVO_CLASS(ACameraFitSceneScript, ALevelScriptActor)
 public:
  // Registers the event under the exact name and signature by which it is looked up; with another
  // name the script would count as one without the event.
  static void RegisterFunctions(UClass& Class) {
    Class.AddFunction<std::vector<AActor*>(UObject*)>("GetZoomFitActors", [](UObject* Self) {
      std::vector<AActor*> Framed;
      // The script actor leaves itself out, so a level with one cube yields exactly one framed
      // actor.
      if (const ULevel* Level = static_cast<ALevelScriptActor*>(Self)->GetLevel())
        for (AActor* Actor : Level->GetActors())
          if (Actor != Self) Framed.push_back(Actor);
      return Framed;
    });
  }
};
KELVO_IMPLEMENT_CLASS(ACameraFitSceneScript, "CameraFitSceneScript", "/Script/KELVOTests")

// A streaming level made from a description in memory instead of an asset file.
class UCameraFitSceneLevel : public ULevelStreaming {
  KELVO_CLASS(UCameraFitSceneLevel, ULevelStreaming)
 public:
  // Takes the place of loading an asset, so it has to run before the level is asked to load. A
  // null ScriptClass gives the level a plain script without the zoom-fit event.
  void Describe(UClass* ScriptClass, std::vector<FLevelActorDescription> Actors) {
    auto Description = std::make_shared<FLevelDescription>();
    Description->LevelScriptClass = ScriptClass;
    Description->Actors = std::move(Actors);
    SetLevelAsset("/Game/Maps/CameraFitScene", std::move(Description));
  }
};
KELVO_IMPLEMENT_CLASS(UCameraFitSceneLevel, "CameraFitSceneLevel", "/Script/KELVOTests")

class CameraFitTest : public ::testing::Test {
 protected:
  // A failed assertion here keeps the test body from running, so the tests use World and Hub
  // without checking them again.
  void SetUp() override {
    ASSERT_TRUE(Engine.Started()) << Engine.GetStartError();
    World = Engine.GetWorld();
    Hub = Engine.Hub();
    ASSERT_NE(World, nullptr);
    ASSERT_NE(Hub, nullptr);
  }

  // An actor with a plain scene root at Placement.
  AActor* SpawnEmpty(const FTransform& Placement = FTransform::Identity()) {
    AActor* Actor = World->SpawnActor<AActor>();
    USceneComponent* Root = Actor->AddComponent<USceneComponent>(FName("Root"));
    Actor->SetRootComponent(Root);
    // The placement comes after the root is set, since an actor's transform is that of its root
    // component.
    Actor->SetActorTransform(Placement);
    return Actor;
  }
  // Box is in the component's own space and Relative places it against the actor's root. SetBox
  // comes last because it also refreshes the bounds, which depend on the attachment and transform
  // set before it.
  UBoxPrimitiveComponent* AddBox(AActor* Actor, FName Name, const FBox& Box,
                                 const FTransform& Relative = FTransform::Identity()) {
    auto* Component = Actor->AddComponent<UBoxPrimitiveComponent>(std::move(Name));
    Component->SetupAttachment(Actor->GetRootComponent());
    Component->SetRelativeTransform(Relative);
    Component->SetBox(Box);
    return Component;
  }
  // A cube of size 100 about its pivot, placed at Location.
  AActor* SpawnCube(const FVector& Location) {
    AActor* Actor = SpawnEmpty(FTransform(Location));
    AddBox(Actor, FName("Cube"), FBox({-50, -50, -50}, {50, 50, 50}));
    return Actor;
  }

  // Owns the running engine; World and Hub are borrowed from it and hold only as long as it does.
  FKelvoTestEngine Engine;
  UWorld* World = nullptr;
  UKelvoSubsystem* Hub = nullptr;
};

// ---- accurate bounds ----

// Body: the 100 cube on the pivot. Lid: a 20 cube scaled by 2, turned 45°
// about Z and raised to (60, 0, 100), so its corners reach 20·√2 out in X and Y.
class CameraFitBoundsTest : public CameraFitTest {
 protected:
  void SetUp() override {
    CameraFitTest::SetUp();
    // Turn, offset and scale all differ from identity, so a measurement in world space cannot pass
    // by accident: the 100 cube would come out at least 300 wide there.
    const FTransform Placement(FRotator(10, 70, 5), FVector(1000, -200, 30), FVector(3, 3, 3));
    Actor = SpawnEmpty(Placement);
    Body = AddBox(Actor, FName("Body"), FBox({-50, -50, -50}, {50, 50, 50}));
    Lid = AddBox(Actor, FName("Lid"), FBox({-10, -10, -10}, {10, 10, 10}),
                 FTransform(FRotator(0, 45, 0), FVector(60, 0, 100), FVector(2, 2, 2)));
  }
  AActor* Actor = nullptr;
  UBoxPrimitiveComponent* Body = nullptr;
  UBoxPrimitiveComponent* Lid = nullptr;
};

TEST_F(CameraFitBoundsTest, MeasuresBothComponentsInTheActorsOwnSpaceAndPutsItBack) {
  const FTransform Before = Actor->GetActorTransform();
  const FBox Bounds = Hub->GetAccurateActorBounds(Actor, {}, false);
  // The lid sets two of the upper limits: X is 60 + 20·√2 ≈ 88.28 and Z is 100 + 10·2 = 120. Its Y
  // reach of 28.28 stays within the body's 50, and the body sets the lower limits.
  ExpectBox(Bounds, {-50, -50, -50}, {60 + 20 * Sqrt2, 50, 120});
  EXPECT_TRUE(Actor->GetActorTransform().Equals(Before, 1e-9));
  // The attached component is checked too: restoring the actor must also bring its children back
  // to their world positions.
  ExpectNear(Lid->GetComponentLocation(), Before.TransformPosition({60, 0, 100}), 1e-9);
}

TEST_F(CameraFitBoundsTest, FiltersByWholeComponentNameIgnoringCase) {
  // One matching name is enough, and a name that matches nothing does no harm. The lid alone spans
  // 60 ± 28.28 in X, ±28.28 in Y and 100 ± 20 in Z.
  ExpectBox(Hub->GetAccurateActorBounds(Actor, {"nothing", "LID"}, false), {60 - 20 * Sqrt2, -20 * Sqrt2, 80},
            {60 + 20 * Sqrt2, 20 * Sqrt2, 120});

  // The start of a name is no match. With no component left the box is invalid and its corners are
  // zero, so callers have to look at IsValid.
  const FBox Partial = Hub->GetAccurateActorBounds(Actor, {"Li"}, false);
  EXPECT_FALSE(Partial.IsValid);
  EXPECT_EQ(Partial.Min, FVector());
  EXPECT_EQ(Partial.Max, FVector());
}

TEST_F(CameraFitBoundsTest, PivotExtendsTheBoxAndHiddenComponentsDoNotCount) {
  // The pivot adds the point (0, 0, 0): the lid's lower X goes from 31.72 to 0 and its lower Z
  // from 80 to 0, while Y already spans zero.
  ExpectBox(Hub->GetAccurateActorBounds(Actor, {"Lid"}, true), {0, -20 * Sqrt2, 0}, {60 + 20 * Sqrt2, 20 * Sqrt2, 120});

  // Either flag takes a component out of the measurement: SetVisibility(false) here,
  // SetHiddenInGame(true) below. With both components out, nothing is left to measure.
  Lid->SetVisibility(false);
  ExpectBox(Hub->GetAccurateActorBounds(Actor, {}, false), {-50, -50, -50}, {50, 50, 50});
  Body->SetHiddenInGame(true);
  EXPECT_FALSE(Hub->GetAccurateActorBounds(Actor, {}, false).IsValid);
}

TEST_F(CameraFitBoundsTest, AttachedActorsCountAndNullGivesAnInvalidZeroBox) {
  AActor* Handle = SpawnCube({0, 0, 0});
  Handle->AttachToComponent(Actor->GetRootComponent(), FAttachmentTransformRules::SnapToTargetIncludingScale);
  // Set after attaching, because the snap resets the relative transform. Having also taken over
  // the parent's scale, the cube still measures 100 in the actor's space and spans -350 to -250 in
  // Y.
  Handle->GetRootComponent()->SetRelativeLocation({0, -300, 0});
  ExpectBox(Hub->GetAccurateActorBounds(Actor, {}, false), {-50, -350, -50}, {60 + 20 * Sqrt2, 50, 120});

  // Asking for the pivot does not help here: without an actor there is no pivot to add.
  const FBox None = Hub->GetAccurateActorBounds(nullptr, {}, true);
  EXPECT_FALSE(None.IsValid);
  EXPECT_EQ(None.Min, FVector());
  EXPECT_EQ(None.Max, FVector());
}

TEST_F(CameraFitTest, ComponentVerticesAreUsedInsteadOfTheirBoundsWhenKnown) {
  AActor* Actor = SpawnEmpty(FTransform(FVector(5, 5, 5)));
  auto* Octahedron = Actor->AddComponent<UCameraFitOctahedronComponent>(FName("Gem"));
  Octahedron->SetupAttachment(Actor->GetRootComponent());
  Octahedron->SetRelativeRotation(FRotator(0, 45, 0));
  const double Reach = 10 / Sqrt2;
  // The turn takes the vertex (10, 0, 0) to (7.07, 7.07, 0), while the two on the Z axis stay at
  // ±10. The actor's own offset of 5 does not show, as the box is in the actor's space.
  ExpectBox(Hub->GetAccurateActorBounds(Actor, {}, false), {-Reach, -Reach, -10}, {Reach, Reach, 10});
}

TEST_F(CameraFitTest, TheSceneLevelsScriptChoosesWhatAZoomFitFrames) {
  EXPECT_TRUE(Hub->GetSceneLevelZoomFitActors().empty()) << "no scene level";

  // Makes a described level the hub's current scene level and loads it. The flags and
  // AddStreamingLevel only request the load; the tick carries it out, so the hub has to cope with
  // a current level that is not loaded yet.
  const auto LoadScene = [this](UClass* ScriptClass) {
    auto* Level = NewObject<UCameraFitSceneLevel>(World);
    Level->Describe(ScriptClass,
                    {{ACameraFitCubeActor::StaticClass(), FName("Subject"), FTransform(FVector(300, 0, 0))}});
    Level->SetShouldBeLoaded(true);
    Level->SetShouldBeVisible(true);
    World->AddStreamingLevel(Level);
    FKelvoSubsystemTestAccess::SetCurrentSceneLevel(*Hub, Level);
    EXPECT_TRUE(Hub->GetSceneLevelZoomFitActors().empty()) << "loads on the next tick";
    World->Tick(0.1f);
    EXPECT_TRUE(Level->IsLevelLoaded());
  };

  // The level does hold a cube, so the empty answer comes from the missing event and not from a
  // missing actor.
  LoadScene(nullptr);
  EXPECT_TRUE(Hub->GetSceneLevelZoomFitActors().empty()) << "the plain script has no event";

  LoadScene(ACameraFitSceneScript::StaticClass());
  const std::vector<AActor*> Framed = Hub->GetSceneLevelZoomFitActors();
  ASSERT_EQ(Framed.size(), 1u);
  // Only the start of the name is compared, which allows the spawned actor's name to carry a
  // suffix.
  EXPECT_TRUE(Framed[0]->GetName().starts_with("Subject")) << Framed[0]->GetName();
  FVector CameraPos, TargetPos;
  ASSERT_TRUE(Hub->GetCameraPositionToFitActor(Framed, false, {1, 0, 0}, 90, 1, CameraPos, TargetPos, {}, 1));
  // The cube's centre is at X = 300 and a square 90° view needs a distance of 100, which puts the
  // camera at 200.
  ExpectNear(CameraPos, {200, 0, 0});
  // The hub lets go of the level before the fixture takes the engine down.
  FKelvoSubsystemTestAccess::SetCurrentSceneLevel(*Hub, nullptr);
}

// ---- camera fits ----

struct FFitCase {
  const char* Label;
  FVector CameraDir;
  float FieldOfView;
  // Width over height: the vertical half-angle tangent is the horizontal one divided by this.
  float AspectRatio;
  float Padding;
  // Measured from the cube's centre back against CameraDir.
  float ExpectedDistance;
};

TEST_F(CameraFitTest, FitsACubeAtHandComputedDistances) {
  // A cube of half size 50 seen face on: the near face is 50 in front of the
  // centre, so a side needs 50 / tan(half angle) + 50 of room.
  const double Tan30 = std::tan(std::numbers::pi / 6);
  // At 90° the half-angle tangent is 1, giving 50 / 1 + 50 = 100. Aspect 2 halves the vertical
  // tangent, giving 50 / 0.5 + 50 = 150. Padding scales the whole distance, from 100 to 200, not
  // only the gap before the near face. At 60° the result is 50 / 0.577 + 50 ≈ 136.6.
  const FFitCase Cases[] = {
      {"square 90°", {1, 0, 0}, 90, 1, 1, 100},
      {"wide 90°: the vertical half angle is narrower", {1, 0, 0}, 90, 2, 1, 150},
      {"padding 2 doubles the distance", {1, 0, 0}, 90, 1, 2, 200},
      {"looking along Y", {0, 1, 0}, 90, 1, 1, 100},
      {"60°", {1, 0, 0}, 60, 1, 1, static_cast<float>(50 / Tan30 + 50)},
  };
  // Away from the origin, so a fit that took the world origin for the target would be caught.
  const FVector Centre(200, 30, -10);
  std::vector<AActor*> Actors{SpawnCube(Centre)};
  for (const FFitCase& C : Cases) {
    SCOPED_TRACE(C.Label);
    FVector CameraPos, TargetPos;
    ASSERT_TRUE(Hub->GetCameraPositionToFitActor(Actors, false, C.CameraDir, C.FieldOfView, C.AspectRatio, CameraPos,
                                                 TargetPos, {}, C.Padding));
    // The target is the centre only because a cube seen face on is symmetric about the view axis;
    // an oblique view can shift it.
    ExpectNear(TargetPos, Centre);
    ExpectNear(CameraPos, Centre - C.CameraDir * C.ExpectedDistance);
  }
}

TEST_F(CameraFitTest, AnObliqueFitKeepsEveryCornerInsideAndTouchesTheTighterSides) {
  // The boxes differ in shape, depth and turn, so the corners that limit the view need not belong
  // to the same box.
  const FBox NearBox({-50, -20, -10}, {50, 20, 10});
  const FBox FarBox({-10, -80, -30}, {10, 80, 30});
  AActor* Near = SpawnEmpty(FTransform(FRotator(0, 20, 0), FVector(0, 0, 0)));
  AddBox(Near, FName("Near"), NearBox);
  AActor* Far = SpawnEmpty(FTransform(FVector(100, -40, 30)));
  AddBox(Far, FName("Far"), FarBox);

  const FVector Dir = FVector(1, 0.4, -0.3).GetSafeNormal();
  const float Fov = 70;
  const float Aspect = 1.5f;
  FVector CameraPos, TargetPos;
  ASSERT_TRUE(Hub->GetCameraPositionToFitActor({Near, Far}, false, Dir, Fov, Aspect, CameraPos, TargetPos, {}, 1));

  // Camera space as the fitter sees it, with the camera at CameraPos.
  const FTransform Camera(Dir.ToOrientationRotator(), CameraPos);
  // Dividing by 360 instead of 180 halves the angle while turning it into radians: 70° gives tan
  // 35° ≈ 0.700, and the vertical limit becomes 0.700 / 1.5 ≈ 0.467.
  const double TanH = std::tan(Fov * std::numbers::pi / 360);
  const double TanV = TanH / Aspect;
  // Start far below any ratio expected here, so the first corner replaces all four.
  double MaxUp = -1e9, MaxDown = -1e9, MaxRight = -1e9, MaxLeft = -1e9;
  for (const auto& [Actor, Box] : {std::pair{Near, NearBox}, std::pair{Far, FarBox}}) {
    const FTransform ToWorld = Actor->GetActorTransform();
    for (int Corner = 0; Corner < 8; ++Corner) {
      // Each bit of Corner picks the upper or lower limit of one axis: 5, binary 101, takes Max.X,
      // Min.Y and Max.Z.
      const FVector Local{(Corner & 1) ? Box.Max.X : Box.Min.X, (Corner & 2) ? Box.Max.Y : Box.Min.Y,
                          (Corner & 4) ? Box.Max.Z : Box.Min.Z};
      const FVector V = Camera.InverseTransformPosition(ToWorld.TransformPosition(Local));
      // A corner behind the camera would turn the signs of the ratios below and could look as if
      // it were inside the view.
      ASSERT_GT(V.X, 0);
      // Sideways offset over depth is the tangent of the angle off the view axis, so it compares
      // directly with TanV and TanH at any depth.
      MaxUp = std::max(MaxUp, V.Z / V.X);
      MaxDown = std::max(MaxDown, -V.Z / V.X);
      MaxRight = std::max(MaxRight, V.Y / V.X);
      MaxLeft = std::max(MaxLeft, -V.Y / V.X);
    }
  }
  const double Slack = 1e-4;
  EXPECT_LE(MaxUp, TanV + Slack);
  EXPECT_LE(MaxDown, TanV + Slack);
  EXPECT_LE(MaxRight, TanH + Slack);
  EXPECT_LE(MaxLeft, TanH + Slack);
  // A tight and centred fit touches both opposite sides of the tighter direction at once. Touching
  // just one of them would mean that the camera could be shifted and moved closer; the other
  // direction may have room to spare.
  const bool bVerticalTouches = std::fabs(MaxUp - TanV) < Slack && std::fabs(MaxDown - TanV) < Slack;
  const bool bHorizontalTouches = std::fabs(MaxRight - TanH) < Slack && std::fabs(MaxLeft - TanH) < Slack;
  EXPECT_TRUE(bVerticalTouches || bHorizontalTouches)
      << "up " << MaxUp << " down " << MaxDown << " right " << MaxRight << " left " << MaxLeft;
  // The target lies on the camera's forward axis.
  ExpectNear((TargetPos - CameraPos).GetSafeNormal(), Dir, 1e-6);
}

TEST_F(CameraFitTest, RefusesUnusableViewsWithoutWritingAnything) {
  struct FRefusal {
    const char* Label;
    FVector CameraDir;
    float FieldOfView;
    float AspectRatio;
    float Padding;
  };
  // Each case spoils one argument of a view that otherwise fits: along X, 90°, aspect 1, padding
  // 1. At 180° the half angle is 90°, whose tangent has no finite value.
  const FRefusal Cases[] = {
      {"aspect 0", {1, 0, 0}, 90, 0, 1},           {"aspect -1", {1, 0, 0}, 90, -1, 1},
      {"aspect NaN", {1, 0, 0}, 90, NaN, 1},       {"aspect infinite", {1, 0, 0}, 90, Inf, 1},
      {"field of view 0", {1, 0, 0}, 0, 1, 1},     {"field of view 180", {1, 0, 0}, 180, 1, 1},
      {"field of view -30", {1, 0, 0}, -30, 1, 1}, {"field of view NaN", {1, 0, 0}, NaN, 1, 1},
      {"direction NaN", {NaN, 0, 0}, 90, 1, 1},    {"padding NaN", {1, 0, 0}, 90, 1, NaN},
  };
  const std::vector<AActor*> Actors{SpawnCube({100, 0, 0})};
  // No coordinate of the fit that the unspoiled view would give, so a write to either output shows
  // up.
  const FVector Sentinel(-7, -7, -7);
  for (const FRefusal& C : Cases) {
    SCOPED_TRACE(C.Label);
    // Set anew for each case, so that a write in one case is not reported again in the next.
    FVector CameraPos = Sentinel, TargetPos = Sentinel;
    EXPECT_FALSE(Hub->GetCameraPositionToFitActor(Actors, false, C.CameraDir, C.FieldOfView, C.AspectRatio, CameraPos,
                                                  TargetPos, {}, C.Padding));
    EXPECT_EQ(CameraPos, Sentinel);
    EXPECT_EQ(TargetPos, Sentinel);
  }

  FVector CameraPos = Sentinel, TargetPos = Sentinel;
  // With no actors there is nothing to frame, and the outputs stay untouched just as for an
  // unusable view.
  EXPECT_FALSE(Hub->GetCameraPositionToFitActor({}, false, {1, 0, 0}, 90, 1, CameraPos, TargetPos, {}, 1));
  EXPECT_EQ(CameraPos, Sentinel);
  EXPECT_EQ(TargetPos, Sentinel);
}

TEST_F(CameraFitTest, AFitWithNoRoomNeededOnASideFailsAfterCentring) {
  // Only the pivot counts: a single point needs no room on any side.
  AActor* Bare = SpawnEmpty(FTransform(FVector(5, 6, 7)));
  const FVector Sentinel(-7, -7, -7);
  FVector CameraPos = Sentinel, TargetPos = Sentinel;
  // The null entry is skipped, and the true makes the pivot count although the actor has no shape.
  EXPECT_FALSE(Hub->GetCameraPositionToFitActor({Bare, nullptr}, true, {1, 0, 0}, 90, 1, CameraPos, TargetPos, {}, 1));
  EXPECT_EQ(CameraPos, Sentinel);
  // Unlike a refused view, this failure comes after the target was written. Callers have to go by
  // the returned bool, not by whether an output changed.
  ExpectNear(TargetPos, {5, 6, 7}, 1e-9);
}

TEST_F(CameraFitTest, PositionsACameraWithItsOwnAspectRatioWhenGivenZero) {
  AActor* Cube = SpawnCube({200, 30, -10});
  auto* CameraActor = World->SpawnActor<ACameraActor>(nullptr, FTransform(FVector(-500, 80, 90)));
  UCameraComponent* Camera = CameraActor->GetCameraComponent();
  Camera->FieldOfView = 90;
  Camera->AspectRatio = 2;

  // The last argument is the aspect ratio, and 0 takes the camera's own 2. The camera looks along
  // X, so it lands 150 before the cube's centre: 200 - 150 = 50.
  ASSERT_TRUE(Hub->PositionCameraToFitActor(Camera, Cube, {}, 1, 0));
  ExpectNear(Camera->GetComponentLocation(), {50, 30, -10});
  // A given ratio overrides the camera's: aspect 1 needs only 100. The result does not depend on
  // where the previous fit left the camera, only on its direction.
  ASSERT_TRUE(Hub->PositionCameraToFitActor(Camera, Cube, {}, 1, 1));
  ExpectNear(Camera->GetComponentLocation(), {100, 30, -10});
  EXPECT_TRUE(Camera->GetComponentRotation().Equals(FRotator(), 1e-9));

  // Reaches the fit only through the first call below, which passes 0; the others pass 1 and fail
  // for their own reasons: no matching component, no camera, no actor.
  Camera->AspectRatio = -1;
  EXPECT_FALSE(Hub->PositionCameraToFitActor(Camera, Cube, {}, 1, 0));
  EXPECT_FALSE(Hub->PositionCameraToFitActor(Camera, Cube, {"NoSuchComponent"}, 1, 1));
  EXPECT_FALSE(Hub->PositionCameraToFitActor(nullptr, Cube, {}, 1, 1));
  EXPECT_FALSE(Hub->PositionCameraToFitActor(Camera, nullptr, {}, 1, 1));
  // The camera is still where the last successful fit put it, so none of the failures moved it.
  ExpectNear(Camera->GetComponentLocation(), {100, 30, -10}, 1e-9);
}

TEST_F(CameraFitTest, PositionsACineCameraAndFocusesItOnTheFittedTarget) {
  AActor* Cube = SpawnCube({40, -300, 25});
  const FRotator Rotation(-20, 75, 0);
  auto* CameraActor = World->SpawnActor<ACineCameraActor>(nullptr, FTransform(Rotation, FVector(0, 0, 0)));
  UCineCameraComponent* Camera = CameraActor->GetCineCameraComponent();

  ASSERT_TRUE(Hub->PositionCameraToFitActor(Camera, Cube, {}, 1.5f, 0));

  // Seen obliquely the fitted target is off the cube's centre; the same fit
  // through the other operation tells where it is.
  FVector CameraPos, TargetPos;
  // Direction, field of view and aspect ratio are read from the camera itself, and the padding is
  // the same 1.5, so both operations work from equal input.
  ASSERT_TRUE(Hub->GetCameraPositionToFitActor({Cube}, false, Camera->GetForwardVector(), Camera->FieldOfView,
                                               Camera->AspectRatio, CameraPos, TargetPos, {}, 1.5f));
  ExpectNear(Camera->GetComponentLocation(), CameraPos);
  // Focus is measured to the fitted target, not to the cube's centre or its near face.
  EXPECT_NEAR(Camera->FocusSettings.ManualFocusDistance, (TargetPos - CameraPos).Size(), 1e-2);
  EXPECT_TRUE(Camera->GetComponentRotation().Equals(Rotation, 1e-6));
}

// ---- angles ----

TEST(CameraFitAngleTest, UnwindDegrees) {
  // Whole turns come off until the angle lies within -180 to 180, and both ends stay as they are:
  // 540 - 360 = 180, but 181 - 360 = -179. For large values the remainder counts: 16777216 -
  // 46603·360 = 136. At 2^100 neighbouring floats lie 2^77 apart, so taking off 360 rounds back to
  // the same value and a loop of such steps would never end.
  const std::tuple<const char*, float, float> Cases[] = {
      {"540", 540, 180},
      {"-540", -540, -180},
      {"180", 180, 180},
      {"-180", -180, -180},
      {"181", 181, -179},
      {"-181", -181, 179},
      {"-190", -190, 170},
      {"360", 360, 0},
      {"725.5", 725.5f, 5.5f},
      {"2^24: 360 steps would still work", 16777216.0f, 136},
      {"2^100: 360 steps no longer change it", std::ldexp(1.0f, 100), 16},
      {"-2^100", -std::ldexp(1.0f, 100), -16},
  };
  for (const auto& [Label, Degrees, Expected] : Cases) {
    SCOPED_TRACE(Label);
    // UnwindDegrees is static, which is why this test needs no engine or fixture.
    EXPECT_FLOAT_EQ(UKelvoSubsystem::UnwindDegrees(Degrees), Expected);
  }

  // Only the range is checked for the largest finite float; the point is that the call returns
  // with a usable angle.
  const float Largest = UKelvoSubsystem::UnwindDegrees(std::numeric_limits<float>::max());
  EXPECT_TRUE(Largest >= -180 && Largest <= 180) << Largest;
  // 1e300 does not fit a float: it arrives as infinity, which comes back unchanged.
  EXPECT_EQ(UKelvoSubsystem::UnwindDegrees(static_cast<float>(1e300)), Inf);
  EXPECT_EQ(UKelvoSubsystem::UnwindDegrees(-Inf), -Inf);
  // NaN compares unequal even to itself, so it needs isnan instead of EXPECT_EQ.
  EXPECT_TRUE(std::isnan(UKelvoSubsystem::UnwindDegrees(NaN)));
}

// ---- bound zoom and the content's calls ----

TEST_F(CameraFitTest, BoundZoomRelaysStartUpdateAndEnd) {
  std::vector<std::tuple<FVector2D, FVector2D, bool>> Events;
  // The handler holds a reference to the local Events, so no zoom may be broadcast once this body
  // has ended.
  Hub->OnBoundZoom.AddLambda(
      [&Events](FVector2D Start, FVector2D End, bool bComplete) { Events.emplace_back(Start, End, bComplete); });
  const FVector2D A(10, 20), B(30, 45), C(60, 90);
  Hub->StartBoundZoom(A);
  Hub->UpdateBoundZoom(B);
  EXPECT_TRUE(Hub->CallFunctionByName<void(FVector2D)>("EndBoundZoom", C));

  // Every event carries the start point A, not the previous position: the update reports A to B
  // and the end A to C. Only the end sets the completion flag.
  const std::vector<std::tuple<FVector2D, FVector2D, bool>> Expected{{A, A, false}, {A, B, false}, {A, C, true}};
  EXPECT_EQ(Events, Expected);
  // Ending the zoom leaves the start position in place.
  EXPECT_EQ(Hub->BoundZoomStartPos, A);
}

TEST_F(CameraFitTest, TheContentReachesTheOperationsByName) {
  const std::vector<AActor*> Actors{SpawnCube({200, 30, -10})};
  FVector CameraPos, TargetPos;
  // The signature is spelled out in full, with the two positions as references, so that the called
  // function can write into the locals here.
  const std::optional<bool> Fitted =
      Hub->CallFunctionByName<bool(const std::vector<AActor*>&, bool, FVector, float, float, FVector&, FVector&,
                                   const std::vector<FString>&, float)>("GetCameraPositionToFitActor", Actors, false,
                                                                        FVector(1, 0, 0), 90.0f, 1.0f, CameraPos,
                                                                        TargetPos, std::vector<FString>{}, 1.0f);
  // Comparing with a filled optional rejects both a call that gave no result and a fit that
  // returned false.
  ASSERT_EQ(Fitted, std::optional<bool>(true));
  ExpectNear(CameraPos, {100, 30, -10});

  EXPECT_EQ(Hub->CallFunctionByName<float(float)>("UnwindDegrees", 540.0f), std::optional<float>(180.0f));
  const auto Bounds = Hub->CallFunctionByName<FBox(AActor*, const std::vector<FString>&, bool)>(
      "GetAccurateActorBounds", Actors[0], std::vector<FString>{}, false);
  ASSERT_TRUE(Bounds.has_value());
  // The cube stands at (200, 30, -10), yet the box is centred on zero, because bounds are given in
  // the actor's own space.
  ExpectBox(*Bounds, {-50, -50, -50}, {50, 50, 50});
  const auto ZoomFit = Hub->CallFunctionByName<std::vector<AActor*>()>("GetSceneLevelZoomFitActors");
  // Tells a call that went through and found nothing from one that gave no result at all.
  ASSERT_TRUE(ZoomFit.has_value());
  EXPECT_TRUE(ZoomFit->empty()) << "no scene level is loaded";
}

}  // namespace
