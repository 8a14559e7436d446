/*
 * Tests how actors and their components work together: ownership, transforms passed down the
 * attachment tree, bounds, the order of play and tick events, and what destruction leaves behind.
 * Most checks spawn the same rig, whose constructor builds a small component tree, and compare
 * positions worked out by hand. Event order is followed through notes: the rig and its noting
 * component write a line per event, and Take returns those written since the previous Take. Each
 * fixture test gets its own world, which is marked and collected afterwards.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/framework/PrimitiveComponent.h"
#include "engine/framework/World.h"
#include "engine/framework/tests/FrameworkTestLog.h"

namespace {

using kelvo::framework_tests::Note;

// Compares axis by axis with an absolute tolerance, since quarter turns leave tiny rounding
// remainders where the exact result is 0.
void ExpectNear(const FVector& actual, const FVector& expected, double tol = 1e-9) {
  EXPECT_NEAR(actual.X, expected.X, tol);
  EXPECT_NEAR(actual.Y, expected.Y, tol);
  EXPECT_NEAR(actual.Z, expected.Z, tol);
}

// A primitive with a box shape of its own.
class UTestBoxComponent : public UPrimitiveComponent {
  KELVO_CLASS(UTestBoxComponent, UPrimitiveComponent)
 public:
  FVector Extent{1, 1, 1};
  void SetExtent(const FVector& e) {
    Extent = e;
    // Bounds is a stored value, so a new Extent has no effect on it until it is computed again.
    UpdateBounds();
  }
  FBoxSphereBounds CalcBounds(const FTransform& LocalToWorld) const override {
    // The box is centred on the component's own origin and then moved into world space, so scale
    // and rotation affect it too: an Extent of 1 under a scale of 2 reaches 2 either way.
    return FBoxSphereBounds(FBox(-Extent, Extent)).TransformBy(LocalToWorld);
  }
};
KELVO_IMPLEMENT_CLASS(UTestBoxComponent, "TestBoxComponent", "/Script/FrameworkTests")

// Notes its play and ticks.
class UNotingComponent : public USceneComponent {
  KELVO_CLASS(UNotingComponent, USceneComponent)
 public:
  // Set in the constructor so that it is in place before registration; without it TickComponent
  // would not be called.
  UNotingComponent() { PrimaryComponentTick.bCanEverTick = true; }
  void TickComponent(float, ELevelTick, FActorComponentTickFunction*) override { Note(GetName() + ".Tick"); }

 protected:
  void OnRegister() override { Note(GetName() + ".Register"); }
  void BeginPlay() override { Note(GetName() + ".BeginPlay"); }
  void EndPlay(EEndPlayReason) override { Note(GetName() + ".EndPlay"); }
};
KELVO_IMPLEMENT_CLASS(UNotingComponent, "NotingComponent", "/Script/FrameworkTests")

// Root → Arm (10 ahead) → Tip (5 up, turned to look up); two boxes: one on
// the root, one 100 to the right on the arm.
class ARigActor : public AActor {
  KELVO_CLASS(ARigActor, AActor)
 public:
  // The order of the AddComponent calls matters: the tests expect GetComponents to return Root,
  // Arm, Tip, Near, Far. Relative locations are measured from the attachment parent, not from the
  // actor.
  ARigActor() {
    PrimaryActorTick.bCanEverTick = true;
    Root = AddComponent<UNotingComponent>(FName("Root"));
    SetRootComponent(Root);
    Arm = AddComponent<USceneComponent>(FName("Arm"));
    Arm->SetupAttachment(Root);
    Arm->SetRelativeLocation({10, 0, 0});
    Tip = AddComponent<USceneComponent>(FName("Tip"));
    Tip->SetupAttachment(Arm);
    // The first rotator value is pitch, so 90 turns the forward axis from +X to +Z.
    Tip->SetRelativeLocationAndRotation({0, 0, 5}, {90, 0, 0});
    Near = AddComponent<UTestBoxComponent>(FName("Near"));
    Near->SetupAttachment(Root);
    Far = AddComponent<UTestBoxComponent>(FName("Far"));
    Far->SetupAttachment(Arm);
    Far->SetRelativeLocation({0, 100, 0});
    Far->SetExtent({2, 2, 2});
  }
  // The actor's notes carry a fixed text and not its name, so two rigs in one world write
  // identical lines.
  void BeginPlay() override { Note("Rig.BeginPlay"); }
  void EndPlay(EEndPlayReason) override { Note("Rig.EndPlay"); }
  void Tick(float) override { Note("Rig.Tick"); }

  UNotingComponent* Root = nullptr;
  USceneComponent* Arm = nullptr;
  USceneComponent* Tip = nullptr;
  UTestBoxComponent* Near = nullptr;
  UTestBoxComponent* Far = nullptr;
};
KELVO_IMPLEMENT_CLASS(ARigActor, "RigActor", "/Script/FrameworkTests")

struct ActorComponentTest : ::testing::Test {
  kelvo::framework_tests::FScopedNotes Notes;
  UWorld* World = nullptr;

  void SetUp() override { World = NewObject<UWorld>(nullptr, FName("ComponentWorld")); }
  void TearDown() override {
    World->MarkAsGarbage();
    CollectGarbage();
  }
  ARigActor* SpawnRig(const FTransform& t = FTransform::Identity()) { return World->SpawnActor<ARigActor>(nullptr, t); }
};

TEST_F(ActorComponentTest, ConstructorComponentsBelongToTheActor) {
  ARigActor* rig = SpawnRig();
  ASSERT_NE(rig, nullptr);
  EXPECT_EQ(rig->GetRootComponent(), rig->Root);
  // The list follows creation order, not the attachment tree: Near comes after Tip although it
  // hangs directly on Root.
  EXPECT_EQ(rig->GetComponents<USceneComponent>(),
            (std::vector<USceneComponent*>{rig->Root, rig->Arm, rig->Tip, rig->Near, rig->Far}));
  EXPECT_EQ(rig->GetComponents<UPrimitiveComponent>(), (std::vector<UPrimitiveComponent*>{rig->Near, rig->Far}));
  // Both boxes match, and the one created first is returned.
  EXPECT_EQ(rig->FindComponentByClass<UTestBoxComponent>(), rig->Near);
  for (UActorComponent* c : rig->GetComponents()) {
    EXPECT_EQ(c->GetOwner(), rig);
    EXPECT_EQ(c->GetWorld(), World);
    EXPECT_TRUE(c->IsRegistered()) << c->GetName();
  }
  // Names compare without regard to case, so "arm" collides with "Arm". The call returns null and
  // does not pick another name.
  EXPECT_EQ(rig->AddComponent<USceneComponent>(FName("arm")), nullptr) << "the name is taken";
}

TEST_F(ActorComponentTest, SpawnTransformPlacesTheRootAndEverythingBelow) {
  ARigActor* rig = SpawnRig(FTransform(FRotator(0, 90, 0), {0, 0, 100}, {2, 2, 2}));
  ExpectNear(rig->GetActorLocation(), {0, 0, 100});
  EXPECT_TRUE(rig->GetActorRotation().Equals({0, 90, 0}, 1e-9));
  ExpectNear(rig->GetActorScale3D(), {2, 2, 2});
  // A yaw of 90 turns +X into +Y and the scale doubles distances, so 10 ahead becomes 20 along Y.
  // The tip's 5 up becomes 10, giving 100 + 10 = 110.
  ExpectNear(rig->Arm->GetComponentLocation(), {0, 20, 100});
  ExpectNear(rig->Tip->GetComponentLocation(), {0, 20, 110});
  ExpectNear(rig->Tip->GetForwardVector(), {0, 0, 1});

  ARigActor* second = World->SpawnActor<ARigActor>(nullptr, FVector(5, 6, 7), FRotator(0, -90, 0));
  // A yaw of -90 turns 10 ahead into -10 along Y, so 6 - 10 = -4.
  ExpectNear(second->Arm->GetComponentLocation(), {5, -4, 7});

  rig->SetActorLocation({1, 2, 3});
  rig->SetActorRotation(FRotator(0, 0, 0));
  rig->SetActorScale3D({1, 1, 1});
  // Each setter replaces one part of the root transform and keeps the others. With no rotation and
  // unit scale the arm sits at 1 + 10 = 11.
  ExpectNear(rig->Arm->GetComponentLocation(), {11, 2, 3});
  EXPECT_TRUE(rig->SetActorTransform(FTransform::Identity()));
  ExpectNear(rig->Tip->GetComponentLocation(), {10, 0, 5});
  ExpectNear(rig->GetActorForwardVector(), {1, 0, 0});

  // Location is stored in the root component, so an actor without one loses its spawn transform
  // and reports the origin.
  AActor* bare = World->SpawnActor<AActor>(nullptr, FTransform(FVector(9, 9, 9)));
  EXPECT_FALSE(bare->SetActorLocation({1, 1, 1})) << "nothing to move without a root";
  ExpectNear(bare->GetActorLocation(), {0, 0, 0});
}

TEST_F(ActorComponentTest, ActorBoundsCoverItsPrimitives) {
  ARigActor* rig = SpawnRig(FTransform(FVector(0, 0, 50)));
  FVector origin, extent;
  // Near spans -1…1 about (0, 0, 50); Far spans -2…2 about (10, 100, 50).
  rig->GetActorBounds(false, origin, extent);
  // X runs from -1 to 12, so its centre is 5.5 and its half size 6.5. Y runs from -1 to 102,
  // giving 50.5 and 51.5. In Z the larger box decides: 48 to 52.
  ExpectNear(origin, {5.5, 50.5, 50});
  ExpectNear(extent, {6.5, 51.5, 2});

  rig->Far->SetCollisionEnabled(ECollisionEnabled::NoCollision);
  // The first argument limits the result to primitives with collision enabled, which leaves just
  // Near.
  rig->GetActorBounds(true, origin, extent);
  ExpectNear(origin, {0, 0, 50});
  ExpectNear(extent, {1, 1, 1});
  rig->GetActorBounds(false, origin, extent);
  ExpectNear(extent, {6.5, 51.5, 2});  // all primitives when collision does not matter

  // The actor's switch overrides what its components are set to, so Near reports no collision too.
  // With nothing left to cover, the bounds are zero at the world origin, not at the actor's
  // location.
  rig->SetActorEnableCollision(false);
  EXPECT_EQ(rig->Near->GetCollisionEnabled(), ECollisionEnabled::NoCollision);
  rig->GetActorBounds(true, origin, extent);
  ExpectNear(origin, {0, 0, 0});
  ExpectNear(extent, {0, 0, 0});

  rig->SetActorRotation(FRotator(0, 90, 0));
  // A yaw of 90 takes (x, y) to (-y, x), so (10, 100) becomes (-100, 10).
  ExpectNear(rig->Far->Bounds.Origin, {-100, 10, 50});  // bounds move with the actor
}

TEST_F(ActorComponentTest, ComponentsPlayAndTickWithTheirActor) {
  ARigActor* rig = SpawnRig();
  // Spawning into a world that has not begun play registers the components but starts neither them
  // nor the actor.
  EXPECT_EQ(Notes.Take(), std::vector<FString>{"Root.Register"});
  World->BeginPlay();
  // Components begin before their actor, so the actor's BeginPlay can rely on them. Ticks go the
  // other way round, with the actor first.
  EXPECT_EQ(Notes.Take(), (std::vector<FString>{"Root.BeginPlay", "Rig.BeginPlay"}));
  World->Tick(0.1f);
  EXPECT_EQ(Notes.Take(), (std::vector<FString>{"Rig.Tick", "Root.Tick"}));

  rig->SetActorTickEnabled(false);
  World->Tick(0.1f);
  EXPECT_EQ(Notes.Take(), std::vector<FString>{"Root.Tick"}) << "a component ticks on its own";
  rig->Root->SetComponentTickEnabled(false);
  World->Tick(0.1f);
  EXPECT_TRUE(Notes.Take().empty());

  // A component added to a playing actor registers and begins at once.
  UNotingComponent* late = rig->AddComponent<UNotingComponent>(FName("Late"));
  EXPECT_TRUE(late->IsRegistered());
  EXPECT_EQ(Notes.Take(), (std::vector<FString>{"Late.Register", "Late.BeginPlay"}));
}

TEST_F(ActorComponentTest, DestroyEndsAndDestroysItsComponents) {
  ARigActor* rig = SpawnRig(FTransform(FVector(0, 0, 10)));
  AActor* rider = World->SpawnActor<ARigActor>(nullptr, FTransform(FVector(0, 0, 40)));
  // Keeping the world transform leaves the rider at z = 40 although the tip is at z = 15; its
  // relative transform takes up the difference.
  ASSERT_TRUE(rider->AttachToComponent(rig->Tip, FAttachmentTransformRules::KeepWorldTransform));
  std::vector<AActor*> attached;
  rig->GetAttachedActors(attached);
  EXPECT_EQ(attached, std::vector<AActor*>{rider});
  EXPECT_EQ(rider->GetAttachParentActor(), rig);
  World->BeginPlay();
  // Drops the play notes of both rigs so that the next Take shows what Destroy caused. The rider
  // is a rig as well, so a single pair of EndPlay notes there means it was not ended.
  Notes.Take();

  // The pointers are copied before Destroy and checked before CollectGarbage: destroyed components
  // stay in memory until the collection, after which reading them would be invalid.
  const std::vector<UActorComponent*> parts = rig->GetComponents();
  EXPECT_TRUE(rig->Destroy());
  // Ending runs opposite to beginning: the actor first, then its components.
  EXPECT_EQ(Notes.Take(), (std::vector<FString>{"Rig.EndPlay", "Root.EndPlay"}));
  for (UActorComponent* c : parts) EXPECT_FALSE(IsValid(c));
  EXPECT_EQ(rider->GetAttachParentActor(), nullptr);
  ExpectNear(rider->GetActorLocation(), {0, 0, 40});  // a rider stays where it was
  CollectGarbage();
  EXPECT_TRUE(IsValid(rider));
}

// A component inside another component (as an import nests them) belongs to
// the actor the outer one belongs to; one outside any actor to none.
TEST_F(ActorComponentTest, ComponentsInsideComponentsBelongToTheirActor) {
  ARigActor* rig = SpawnRig();
  // The outer passed here is a component, so the owner has to be found by following the outers up
  // to the actor.
  USceneComponent* inner = NewObject<USceneComponent>(rig->Tip);
  USceneComponent* innermost = NewObject<USceneComponent>(inner);
  for (USceneComponent* c : {inner, innermost}) {
    EXPECT_EQ(c->GetOwner(), rig);
    EXPECT_EQ(c->GetWorld(), World) << "the owner's world before it is registered";
  }
  // Nested components also join the actor's list, in creation order, so the one made last is at
  // the back.
  EXPECT_EQ(rig->GetComponents().back(), innermost);
  USceneComponent* loose = NewObject<USceneComponent>(NewObject<USceneComponent>());
  EXPECT_EQ(loose->GetOwner(), nullptr);
  EXPECT_EQ(loose->GetWorld(), nullptr);
  // These two belong to no world, so marking the world in TearDown would not reach them.
  loose->GetOuter()->MarkAsGarbage();
}

// Removals leave the others in creation order, however many there are and
// wherever they fall, and components added afterwards come last.
TEST_F(ActorComponentTest, DestroyedComponentsLeaveTheOthersInCreationOrder) {
  AActor* actor = World->SpawnActor<AActor>();
  std::vector<UActorComponent*> live;
  for (int i = 0; i < 30; ++i) live.push_back(actor->AddComponent<USceneComponent>());
  struct FRound {
    const char* What;
    bool (*Destroys)(std::size_t Index, std::size_t Count);
    int Added;
  };
  // The rounds build on one another. From 30 components the first leaves 20, the second 10 plus 4
  // new, the third 7 plus 3, the fourth 1, and the last removes that one and adds 2 to an empty
  // actor.
  const FRound rounds[] = {
      {"every third", [](std::size_t i, std::size_t) { return i % 3 == 0; }, 0},
      {"the first ten", [](std::size_t i, std::size_t) { return i < 10; }, 4},
      {"every other", [](std::size_t i, std::size_t) { return i % 2 == 1; }, 3},
      {"all but the last", [](std::size_t i, std::size_t n) { return i + 1 < n; }, 0},
      {"the last", [](std::size_t, std::size_t) { return true; }, 2},
  };
  for (const FRound& round : rounds) {
    SCOPED_TRACE(round.What);
    std::vector<UActorComponent*> kept;
    for (std::size_t i = 0; i < live.size(); ++i) {
      // Indices and count refer to the list as it stood when the round began, because live is not
      // changed until the loop has finished.
      if (round.Destroys(i, live.size()))
        live[i]->DestroyComponent();
      else
        kept.push_back(live[i]);
    }
    for (int i = 0; i < round.Added; ++i) kept.push_back(actor->AddComponent<USceneComponent>());
    live = kept;
    EXPECT_EQ(actor->GetComponents(), live);
  }
}

TEST_F(ActorComponentTest, RootMustBeOwnComponentAndDestroyedRootIsCleared) {
  ARigActor* rig = SpawnRig();
  ARigActor* other = SpawnRig();
  // A component owned by another actor is refused and the current root stays in place.
  EXPECT_FALSE(rig->SetRootComponent(other->Arm));
  EXPECT_EQ(rig->GetRootComponent(), rig->Root);
  // An own component is accepted even while it is attached below the old root.
  EXPECT_TRUE(rig->SetRootComponent(rig->Arm));
  EXPECT_EQ(rig->GetRootComponent(), rig->Arm);

  rig->Arm->DestroyComponent();
  EXPECT_EQ(rig->GetRootComponent(), nullptr);
  // Four of the five remain: Tip and Far were attached to the arm but are not destroyed with it.
  EXPECT_EQ(rig->GetComponents<USceneComponent>().size(), 4u);
  // The member still points at the destroyed arm, which can be read here because no collection has
  // run since.
  EXPECT_FALSE(rig->Arm->IsRegistered());
}

}  // namespace
