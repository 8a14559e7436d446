/*
 * Checks how scene components combine transforms through a chain of parents, and what attaching,
 * detaching, hiding and destroying do to that chain. The fixture makes the components and
 * remembers them, so teardown can mark the survivors as garbage and collect them together. A table
 * drives the attachment rules: each row joins a fresh parent and child, then compares relative and
 * world transforms. The remaining tests build small trees or single components, change one link,
 * flag or transform, and read the effect straight away, without a world or a tick.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Log.h"
#include "engine/framework/SceneComponent.h"

namespace {

// Compares each axis on its own with an absolute tolerance. Exact equality would fail after a
// rotation, since the cosine of 90 degrees comes out as a tiny non-zero number in floating point.
void ExpectNear(const FVector& actual, const FVector& expected, double tol = 1e-9) {
  EXPECT_NEAR(actual.X, expected.X, tol);
  EXPECT_NEAR(actual.Y, expected.Y, tol);
  EXPECT_NEAR(actual.Z, expected.Z, tol);
}

struct SceneComponentTest : ::testing::Test {
  std::vector<USceneComponent*> Made;

  void TearDown() override {
    // Marking has to come before the collection: Made holds raw pointers, and IsValid could not
    // read them once the objects were freed. Components that a test destroyed itself are skipped.
    for (USceneComponent* c : Made)
      if (IsValid(c)) c->MarkAsGarbage();
    CollectGarbage();
  }
  // The new component has no parent, so the relative values given here are also its world values
  // until a test attaches it.
  USceneComponent* Make(const FVector& location = {}, const FRotator& rotation = {},
                        const FVector& scale = FVector::OneVector()) {
    USceneComponent* c = NewObject<USceneComponent>();
    c->SetRelativeLocationAndRotation(location, rotation);
    c->SetRelativeScale3D(scale);
    Made.push_back(c);
    return c;
  }
};

struct AttachCase {
  const char* What;
  FAttachmentTransformRules Rules;
  FVector RelativeLocation;
  FRotator RelativeRotation;
  FVector RelativeScale;
  // True only if location, rotation and scale all stay as they were in the world. The "rules per
  // part" row keeps the location but snaps the rotation, so it expects false.
  bool bKeepsWorldTransform;
};

// A child at (10, 0, 0), yaw 30, scale 2 goes under a parent at (0, 100, 0),
// yaw 90, scale 1.
const AttachCase AttachCases[] = {
    {"keep relative moves the child with its parent",
     FAttachmentTransformRules::KeepRelativeTransform,
     {10, 0, 0},
     {0, 30, 0},
     {2, 2, 2},
     false},
    {"keep world works out the relative transform",
     FAttachmentTransformRules::KeepWorldTransform,
     {-100, -10, 0},
     {0, -60, 0},
     {2, 2, 2},
     true},
    {"snap without scale keeps the world scale",
     FAttachmentTransformRules::SnapToTargetNotIncludingScale,
     {0, 0, 0},
     {0, 0, 0},
     {2, 2, 2},
     false},
    {"snap with scale takes unit scale",
     FAttachmentTransformRules::SnapToTargetIncludingScale,
     {0, 0, 0},
     {0, 0, 0},
     {1, 1, 1},
     false},
    {"rules per part",
     {EAttachmentRule::KeepWorld, EAttachmentRule::SnapToTarget, EAttachmentRule::KeepRelative, false},
     {-100, -10, 0},
     {0, 0, 0},
     {2, 2, 2},
     false},
};

// The keep-world numbers come from undoing the parent's transform: (10, 0, 0) minus (0, 100, 0) is
// (10, -100, 0), which turned back by 90 degrees is (-100, -10, 0); the yaw becomes 30 - 90 = -60.
TEST_F(SceneComponentTest, AttachmentRules) {
  for (const AttachCase& c : AttachCases) {
    SCOPED_TRACE(c.What);
    // Each row needs a new pair, because attaching alters the child and the check below wants the
    // parent's list to hold exactly one entry.
    USceneComponent* parent = Make({0, 100, 0}, {0, 90, 0});
    USceneComponent* child = Make({10, 0, 0}, {0, 30, 0}, {2, 2, 2});
    const FTransform worldBefore = child->GetComponentTransform();

    ASSERT_TRUE(child->AttachToComponent(parent, c.Rules));
    EXPECT_EQ(child->GetAttachParent(), parent);
    EXPECT_EQ(parent->GetAttachChildren(), std::vector<USceneComponent*>{child});
    ExpectNear(child->GetRelativeLocation(), c.RelativeLocation);
    EXPECT_TRUE(child->GetRelativeRotation().Equals(c.RelativeRotation, 1e-9));
    ExpectNear(child->GetRelativeScale3D(), c.RelativeScale);
    // Comparing with the flag checks both directions: a row that expects a change fails if the
    // world transform stayed the same.
    EXPECT_EQ(child->GetComponentTransform().Equals(worldBefore, 1e-9), c.bKeepsWorldTransform);
    // Holds under every rule, as the world location must be the relative one taken through the
    // parent. For keep relative, (10, 0, 0) turns to (0, 10, 0) and lands at (0, 110, 0).
    ExpectNear(child->GetComponentLocation(), parent->GetComponentTransform().TransformPosition(c.RelativeLocation));
  }
}

TEST_F(SceneComponentTest, WorldTransformFollowsEveryParent) {
  USceneComponent* root = Make({100, 0, 0}, {0, 90, 0}, {2, 2, 2});
  USceneComponent* middle = Make({10, 0, 0});
  USceneComponent* leaf = Make({0, 0, 5}, {90, 0, 0});
  middle->SetupAttachment(root);
  leaf->SetupAttachment(middle);
  // 10 along the root's X (now world Y), doubled; then 5 up, doubled.
  ExpectNear(middle->GetComponentLocation(), {100, 20, 0});
  ExpectNear(leaf->GetComponentLocation(), {100, 20, 10});
  // Pitch 90 points the leaf straight up, and the root's yaw turns about that same vertical, so it
  // changes nothing. The doubled scale does not lengthen the direction vector.
  ExpectNear(leaf->GetForwardVector(), {0, 0, 1});
  ExpectNear(leaf->GetComponentScale(), {2, 2, 2});

  root->SetRelativeLocation({0, 0, 0});
  root->SetRelativeRotation(FRotator(0, 0, 0));
  // With the root unturned at the origin, the middle lies at 10 × 2 = 20 along X and the leaf 5 ×
  // 2 = 10 above it.
  ExpectNear(leaf->GetComponentLocation(), {20, 0, 10});  // a parent's move reaches every level below

  leaf->SetWorldLocation({0, 0, 0});
  // The middle is at (20, 0, 0) with world scale 2, so reaching the origin takes (0 - 20) / 2 =
  // -10.
  ExpectNear(leaf->GetRelativeLocation(), {-10, 0, 0});  // taken back through the parent's scale
  leaf->SetWorldRotation(FRotator(0, 45, 0));
  EXPECT_TRUE(leaf->GetComponentRotation().Equals({0, 45, 0}, 1e-9));
  leaf->SetWorldScale3D({1, 1, 1});
  // The parent's world scale is 2, so a world scale of 1 is stored as 1 / 2.
  ExpectNear(leaf->GetRelativeScale3D(), {0.5, 0.5, 0.5});
  // All three parts are converted together: the location is stored as (-9.5, 1, 1.5), from (1 -
  // 20, 2, 3) / 2, and the scale as 4 / 2 = 2.
  leaf->SetWorldTransform(FTransform(FRotator(10, 20, 30), {1, 2, 3}, {4, 4, 4}));
  EXPECT_TRUE(leaf->GetComponentTransform().Equals(FTransform(FRotator(10, 20, 30), {1, 2, 3}, {4, 4, 4}), 1e-9));
}

TEST_F(SceneComponentTest, DetachKeepsWorldOrRelative) {
  USceneComponent* parent = Make({0, 0, 50});
  USceneComponent* kept = Make({1, 0, 0});
  USceneComponent* dropped = Make({1, 0, 0});
  kept->SetupAttachment(parent);
  dropped->SetupAttachment(parent);

  // Keeping the world transform rewrites the relative one: the parent's 50 in Z is folded in, and
  // relative and world agree from then on.
  kept->DetachFromComponent(FDetachmentTransformRules::KeepWorldTransform);
  ExpectNear(kept->GetComponentLocation(), {1, 0, 50});
  ExpectNear(kept->GetRelativeLocation(), {1, 0, 50});
  // Keeping the relative transform leaves the stored (1, 0, 0) alone, so without the parent's
  // offset the component falls from height 50 to 0.
  dropped->DetachFromComponent(FDetachmentTransformRules::KeepRelativeTransform);
  ExpectNear(dropped->GetComponentLocation(), {1, 0, 0});
  EXPECT_TRUE(parent->GetAttachChildren().empty());
  EXPECT_EQ(kept->GetAttachParent(), nullptr);
}

// Children leaving, by detachment, by moving to another parent or by being
// destroyed, leave the others in attachment order; a child coming back comes last.
TEST_F(SceneComponentTest, ChildrenLeavingKeepTheOthersInAttachmentOrder) {
  USceneComponent* root = Make();
  USceneComponent* other = Make();
  std::vector<USceneComponent*> children;
  for (int i = 0; i < 30; ++i) {
    children.push_back(Make({double(i), 0, 0}));
    children.back()->SetupAttachment(root);
  }
  enum class ELeave { Detach, Move, Destroy };
  struct FRound {
    const char* What;
    ELeave How;
    std::size_t Every;
  };
  const FRound rounds[] = {
      {"every third detached", ELeave::Detach, 3},
      {"every other moved", ELeave::Move, 2},
      {"every fourth destroyed", ELeave::Destroy, 4},
      {"all moved", ELeave::Move, 1},
  };
  std::vector<USceneComponent*> moved;
  // The rounds shrink the root from 30 children to 20, then 10, then 7, then none. Indices count
  // within the children still left, not the first thirty: after round one the list starts 1, 2, 4,
  // 5, so round two moves 1, 4, 7 and so on.
  for (const FRound& round : rounds) {
    SCOPED_TRACE(round.What);
    std::vector<USceneComponent*> kept;
    for (std::size_t i = 0; i < children.size(); ++i) {
      USceneComponent* child = children[i];
      if (i % round.Every != 0) {
        kept.push_back(child);
      } else if (round.How == ELeave::Detach) {
        child->DetachFromComponent(FDetachmentTransformRules::KeepWorldTransform);
      } else if (round.How == ELeave::Move) {
        ASSERT_TRUE(child->AttachToComponent(other, FAttachmentTransformRules::KeepWorldTransform));
        moved.push_back(child);
      } else {
        // The root must drop a destroyed child at once, since the lists are compared below with no
        // garbage collection in between.
        child->DestroyComponent();
      }
    }
    // The expected list has to be replaced before the comparison, and comparing after each round
    // lets the trace name the round that broke the order.
    children = kept;
    EXPECT_EQ(root->GetAttachChildren(), children);
    EXPECT_EQ(other->GetAttachChildren(), moved);
  }
  // The first one moved comes back, after every other child of the root.
  ASSERT_TRUE(moved.front()->AttachToComponent(root, FAttachmentTransformRules::KeepWorldTransform));
  EXPECT_EQ(root->GetAttachChildren(), std::vector<USceneComponent*>{moved.front()});
  EXPECT_EQ(other->GetAttachChildren(), std::vector<USceneComponent*>(moved.begin() + 1, moved.end()));
  // The first child moved was number 1, made at X = 1. Both moves kept its world transform, so it
  // is still there.
  ExpectNear(moved.front()->GetComponentLocation(), {1, 0, 0});
}

TEST_F(SceneComponentTest, AttachmentRefusesLoopsAndNulls) {
  USceneComponent* a = Make();
  USceneComponent* b = Make();
  USceneComponent* c = Make();
  b->SetupAttachment(a);
  c->SetupAttachment(b);
  // The capture starts after the two valid links are made, so the message looked for below comes
  // from the refused attachments.
  FScopedLogCapture log;
  // The chain runs from a through b to c, so putting a under c would close a ring with no root
  // from which to work out a world transform.
  EXPECT_FALSE(a->AttachToComponent(c, FAttachmentTransformRules::KeepWorldTransform)) << "a grandchild";
  EXPECT_FALSE(a->AttachToComponent(a, FAttachmentTransformRules::KeepWorldTransform)) << "itself";
  EXPECT_FALSE(a->AttachToComponent(nullptr, FAttachmentTransformRules::KeepWorldTransform));
  EXPECT_TRUE(log.Contains("Cannot attach"));
  EXPECT_EQ(a->GetAttachParent(), nullptr);

  // Attaching to the current parent succeeds without adding a second entry, hence the count of 1.
  EXPECT_TRUE(c->AttachToComponent(b, FAttachmentTransformRules::KeepWorldTransform)) << "already there";
  EXPECT_EQ(b->GetNumChildrenComponents(), 1);
  EXPECT_TRUE(c->AttachToComponent(a, FAttachmentTransformRules::KeepRelativeTransform)) << "moving to another parent";
  EXPECT_TRUE(b->GetAttachChildren().empty());
  EXPECT_TRUE(c->IsAttachedTo(a));
  EXPECT_FALSE(c->IsAttachedTo(b));

  std::vector<USceneComponent*> below;
  a->GetChildrenComponents(false, below);
  // Both now hang directly from a, with b first because c joined later.
  EXPECT_EQ(below, (std::vector<USceneComponent*>{b, c}));
}

TEST_F(SceneComponentTest, RelativeRotationIsNormalizedUnlessSetExactly) {
  USceneComponent* c = Make();
  // Whole turns are taken off or added: 450 - 360 = 90 and -190 + 360 = 170.
  c->SetRelativeRotation(FRotator(0, 450, -190));
  EXPECT_EQ(c->GetRelativeRotation(), FRotator(0, 90, 170));
  c->SetRelativeRotationExact(FRotator(0, 450, -190));
  EXPECT_EQ(c->GetRelativeRotation(), FRotator(0, 450, -190));
  EXPECT_TRUE(c->GetComponentRotation().Equals({0, 90, 170}, 1e-9)) << "the same turn either way";
  // Adding normalizes again, even from values stored exactly: 450 + 30 = 480 becomes 120, and the
  // roll of -190 becomes 170.
  c->AddRelativeRotation(FRotator(0, 30, 0));
  EXPECT_EQ(c->GetRelativeRotation(), FRotator(0, 120, 170));
}

TEST_F(SceneComponentTest, LocalRotationTurnsAboutTheComponentsOwnAxes) {
  USceneComponent* c = Make({}, {0, 90, 0});
  // After yaw 90 the forward axis lies along world Y and the right axis along -X. Pitching about
  // the component's own right axis lifts forward to +Z; a turn about world Y would have left it
  // where it was.
  c->AddLocalRotation(FRotator(90, 0, 0));
  ExpectNear(c->GetForwardVector(), {0, 0, 1});
  ExpectNear(c->GetRightVector(), {-1, 0, 0});  // the yaw stays with the right axis
}

TEST_F(SceneComponentTest, VisibilityPropagatesOnlyWhenAsked) {
  USceneComponent* root = Make();
  USceneComponent* child = Make();
  USceneComponent* grandchild = Make();
  child->SetupAttachment(root);
  grandchild->SetupAttachment(child);

  root->SetVisibility(false);
  EXPECT_FALSE(root->IsVisible());
  EXPECT_TRUE(grandchild->IsVisible());
  root->SetVisibility(false, true);
  EXPECT_FALSE(grandchild->GetVisibleFlag());
  // The visible flags go back on first, so that only the hidden-in-game setting can explain why
  // the child and grandchild are not visible below.
  root->SetVisibility(true, true);
  child->SetHiddenInGame(true, true);
  EXPECT_TRUE(root->IsVisible());
  EXPECT_FALSE(child->IsVisible());
  EXPECT_FALSE(grandchild->IsVisible()) << "hidden in game, though its visible flag is set";
  EXPECT_TRUE(grandchild->GetVisibleFlag());
}

TEST_F(SceneComponentTest, DestroyedComponentLetsGoOfItsChildren) {
  for (bool promote : {false, true}) {
    SCOPED_TRACE(promote ? "promoted" : "detached");
    USceneComponent* root = Make({0, 0, 10});
    USceneComponent* middle = Make({5, 0, 0});
    USceneComponent* leaf = Make({1, 0, 0});
    middle->SetupAttachment(root);
    leaf->SetupAttachment(middle);

    // With promote the leaf moves up to the root, otherwise it ends with no parent. Its world
    // location is 5 + 1 along X at height 10 in both cases, so its relative location must be
    // rewritten.
    middle->DestroyComponent(promote);
    EXPECT_FALSE(IsValid(middle));
    EXPECT_EQ(leaf->GetAttachParent(), promote ? root : nullptr);
    ExpectNear(leaf->GetComponentLocation(), {6, 0, 10});  // the child stays where it was
    EXPECT_EQ(root->GetAttachChildren(),
              promote ? std::vector<USceneComponent*>{leaf} : std::vector<USceneComponent*>{});
  }
}

}  // namespace
