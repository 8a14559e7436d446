// Model bounds in the world, fractions of them, smart origin, model scale
// and the fit into a scene's volumes.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/FileHelper.h"
#include "engine/core/tests/TempDir.h"
#include "engine/framework/EngineLoop.h"
#include "engine/framework/Level.h"
#include "engine/framework/LevelScriptActor.h"
#include "engine/framework/LevelStreaming.h"
#include "engine/framework/PackageName.h"
#include "engine/framework/Volume.h"
#include "engine/framework/World.h"
#include "model/SubjectActor.h"
#include "model/placement/ModelPlacement.h"
#include "model/placement/TurnOnBase.h"
#include "model/tests/ImportTestFiles.h"
#include "session/tests/KelvoTestEngine.h"
#include "session/tests/KelvoSubsystemTestAccess.h"

namespace kelvo::test {

// Lets a test put the actor where a fit into scene volumes would have.
class ATestPlacementSubject : public ASubjectActor {
  KELVO_CLASS(ATestPlacementSubject, ASubjectActor)

 public:
  // Sets both offsets and the location alike, so location minus offset, the origin point that
  // scaling holds on to, is zero.
  void SetImportPlacement(const FVector& Offset) {
    ImportOffset = LocOffsetFromOrigin = Offset;
    SetActorLocation(Offset);
  }
};

// The second and third arguments give the name and the package the class is registered under; the
// C++ name does not have to match.
KELVO_IMPLEMENT_CLASS(ATestPlacementSubject, "TestPlacementSubject", "/Script/KELVOTests")

// A scene script that reports the level's actors "MinVolume" and "MaxVolume".
class ATestFitSceneScript : public ALevelScriptActor {
  KELVO_CLASS(ATestFitSceneScript, ALevelScriptActor)

 public:
  // Makes the method callable by its name through the class, so the string must stay as it is for
  // a lookup to succeed.
  static void RegisterFunctions(UClass& Class) {
    Class.AddMemberFunction("GetMinAndMaxVolumes", &ATestFitSceneScript::GetMinAndMaxVolumes);
  }
  // An output is left untouched when no actor has its name, and becomes null when the actor is not
  // a volume. Callers should therefore pass in pointers already set to null.
  void GetMinAndMaxVolumes(AVolume*& MinVolume, AVolume*& MaxVolume) {
    for (AActor* Actor : GetLevel()->GetActors()) {
      if (Actor->GetName() == "MinVolume") MinVolume = Cast<AVolume>(Actor);
      if (Actor->GetName() == "MaxVolume") MaxVolume = Cast<AVolume>(Actor);
    }
  }
};

// LoadScene below writes this package and name into its map as LevelScriptClass, so the two have
// to change together.
KELVO_IMPLEMENT_CLASS(ATestFitSceneScript, "SubjectFitTestScript", "/Script/KELVOTests")

namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();

// Allows for rounding of up to 1e-6 per axis. A failure is reported at these lines, which is why
// table-driven callers benefit from SCOPED_TRACE.
void ExpectVector(const FVector& Got, const FVector& Want) {
  EXPECT_NEAR(Got.X, Want.X, 1e-6);
  EXPECT_NEAR(Got.Y, Want.Y, 1e-6);
  EXPECT_NEAR(Got.Z, Want.Z, 1e-6);
}

bool IsFinite(const FVector& V) { return std::isfinite(V.X) && std::isfinite(V.Y) && std::isfinite(V.Z); }

// Corners are scaled first and then moved: with scale 2 at X 10, -1 .. 1 becomes 8 .. 12. A
// negative scale swaps the ends, so Z 0 .. 2 under -1 must come back as -2 .. 0 with Min still the
// smaller.
TEST(PlaceBoxTest, ScalesAndMovesKeepingTheBoxOrdered) {
  struct FCase {
    FVector Location, Scale, Min, Max;
  };
  const FBox Box(FVector(-1, -1, 0), FVector(1, 1, 2));
  const std::vector<FCase> Cases = {
      {{10, 0, 0}, {2, 2, 2}, {8, -2, 0}, {12, 2, 4}},
      {{0, 0, 0}, {1, 1, 1}, {-1, -1, 0}, {1, 1, 2}},
      {{0, 0, 0}, {1, 1, -1}, {-1, -1, -2}, {1, 1, 0}},
  };
  for (const FCase& Case : Cases) {
    const FBox Placed = placement::PlaceBox(Box, Case.Location, Case.Scale);
    EXPECT_TRUE(Placed.IsValid);
    ExpectVector(Placed.Min, Case.Min);
    ExpectVector(Placed.Max, Case.Max);
  }
}

TEST(FitIntoVolumesTest, ScalesAndShiftsIntoTheVolumes) {
  struct FCase {
    const char* Name;
    FBox Model;
    // Half sizes of the minimum volume, without a position, since this volume affects the scale
    // alone.
    std::optional<FVector> MinHalf;
    // The maximum volume as a full box: its size limits the scale and its place decides the shift.
    std::optional<FBox> Max;
    float Scale;
    FVector Shift;
  };
  // Half sizes 10, 10 and 5. Against a minimum of 10 on each axis the ratios are 1, 1 and 2, and
  // the largest one wins.
  const FBox Small(FVector(-10, -10, -5), FVector(10, 10, 5));
  // The maximum volume has the last word. In the fourth case the minimum asks for 5 / 0.5 = 10 but
  // the width allows 15 / 10 = 1.5. The scaled bottom at -0.75 is then lifted to the floor at 0. A
  // model above the ceiling comes down just until its top fits: 60 to 20 is a shift of -40,
  // leaving it at 10 .. 20. Axes with a zero or infinite size offer no usable ratio and are passed
  // over.
  const std::vector<FCase> Cases = {
      {"enlarged to the minimum volume", Small, FVector(10, 10, 10), std::nullopt, 2.0f, {}},
      {"largest enlargement wins",
       FBox(FVector(-5, -2, -1), FVector(5, 2, 1)),
       FVector(10, 10, 1),
       std::nullopt,
       5.0f,
       {}},
      {"shrunk and lifted into the maximum volume",
       FBox(FVector(-20, -5, -5), FVector(20, 5, 5)),
       std::nullopt,
       FBox(FVector(-10, -10, 90), FVector(10, 10, 110)),
       0.5f,
       {0, 0, 92.5}},
      {"an enlargement stops at the maximum volume",
       FBox(FVector(-10, -10, -0.5), FVector(10, 10, 0.5)),
       FVector(5, 5, 5),
       FBox(FVector(-15, -15, 0), FVector(15, 15, 30)),
       1.5f,
       {0, 0, 0.75}},
      {"fits already", Small, FVector(1, 1, 1), FBox(FVector(-100, -100, -100), FVector(100, 100, 100)), 1.0f, {}},
      {"too high comes down",
       FBox(FVector(-1, -1, 50), FVector(1, 1, 60)),
       std::nullopt,
       FBox(FVector(-10, -10, 0), FVector(10, 10, 20)),
       1.0f,
       {0, 0, -40}},
      {"flat model skips the flat axis",
       FBox(FVector(-5, -5, 0), FVector(5, 5, 0)),
       FVector(10, 10, 10),
       std::nullopt,
       2.0f,
       {}},
      {"infinite model is not scaled to nothing",
       FBox(FVector(-Inf, -1, -1), FVector(Inf, 1, 1)),
       std::nullopt,
       FBox(FVector(-10, -10, -10), FVector(10, 10, 10)),
       1.0f,
       {0, 0, 0}},
      {"infinite minimum volume is ignored", Small, FVector(Inf, 1, 1), std::nullopt, 1.0f, {}},
      {"zero-sized volumes are ignored",
       Small,
       FVector(0, 0, 0),
       FBox(FVector(0, 0, 0), FVector(0, 0, 0)),
       1.0f,
       {-0.0, 0, 0}},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const placement::FVolumeFit Fit = placement::FitIntoVolumes(Case.Model, Case.MinHalf, Case.Max);
    EXPECT_FLOAT_EQ(Fit.Scale, Case.Scale);
    EXPECT_TRUE(IsFinite(Fit.Shift));
    // The shift for zero-sized volumes is held to being finite and nothing more. The case is
    // picked by its name, so renaming it in the table means renaming it here.
    if (std::string_view(Case.Name) != "zero-sized volumes are ignored") ExpectVector(Fit.Shift, Case.Shift);
  }
}

// Runs whole imports through the test importer, on a subject class that also lets a test set the
// import offset.
class PlacementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Engine.Started()) << Engine.GetStartError();
    Subject = Engine.GetWorld()->SpawnActor<ATestPlacementSubject>(ATestPlacementSubject::StaticClass());
    ASSERT_NE(Subject, nullptr);
  }
  // A fresh import of one cube of half size Size centred at height Z.
  void Import(double Size, double Z) {
    const FString Path = Temp / "p/model.kfake";
    ASSERT_TRUE(FFileHelper::SaveStringToFile(FakeModelText("Cube", Size, Z), Path));
    // False asks for a fresh import, true for a reimport. The same file is overwritten on each
    // call, so one test can import several models in turn.
    Subject->ImportScene(Path, false);
  }

  FKelvoTestEngine Engine;
  FTempDir Temp;
  ATestPlacementSubject* Subject = nullptr;
};

TEST_F(PlacementTest, WorldBoundsFollowLocationAndScaleButNotRotation) {
  // Set directly, without an import, so that the expected corners follow from these numbers alone.
  Subject->Bounds = FBox(FVector(-1, -1, 0), FVector(1, 1, 2));
  Subject->SetActorLocation(FVector(10, 0, 0));
  Subject->SetActorScale3D(FVector(2, 2, 2));
  FBox World = Subject->GetWorldBounds();
  ExpectVector(World.Min, FVector(8, -2, 0));
  ExpectVector(World.Max, FVector(12, 2, 4));
  Subject->SetActorRotation(FRotator(0, 45, 0));
  World = Subject->GetWorldBounds();
  // Turned by 45 degrees, a box around the corners would reach about 2.83 from the centre instead
  // of 2. The bounds deliberately stay as they were.
  ExpectVector(World.Min, FVector(8, -2, 0));

  // The cache follows a move.
  Subject->SetActorLocation(FVector(0, 0, 0));
  ExpectVector(Subject->GetWorldBounds().Min, FVector(-2, -2, 0));
  // Fractions run from 0 at the minimum corner to 1 at the maximum one. The box now spans -2 .. 2,
  // -2 .. 2 and 0 .. 4, so one half on each axis is (0, 0, 2), and a height of 1 is a quarter.
  ExpectVector(Subject->BoundsToWorld(FVector(0.5, 0.5, 0.5)), FVector(0, 0, 2));
  ExpectVector(Subject->BoundsToWorld(FVector(0, 0, 0)), FVector(-2, -2, 0));
  ExpectVector(Subject->BoundsToWorld(FVector(1, 1, 1)), FVector(2, 2, 4));
  ExpectVector(Subject->WorldToBounds(FVector(2, 2, 4)), FVector(1, 1, 1));
  ExpectVector(Subject->WorldToBounds(FVector(0, 0, 1)), FVector(0.5, 0.5, 0.25));
}

// A box without size leaves nothing to divide by, so the result is its minimum corner rather than
// NaN or infinity.
TEST_F(PlacementTest, WorldToBoundsOfAZeroBoxIsItsMinimum) {
  Subject->Bounds = FBox(FVector(3, 4, 5), FVector(3, 4, 5));
  Subject->Clear(false);  // stale cache
  Subject->Bounds = FBox(FVector(3, 4, 5), FVector(3, 4, 5));
  ExpectVector(Subject->WorldToBounds(FVector(9, 9, 9)), FVector(3, 4, 5));
}

TEST_F(PlacementTest, SmartOriginCentresTheModelAndBack) {
  Import(10, 50);  // spans Z 40 .. 60, actor at the origin
  ASSERT_FALSE(Subject->GetIsSmartOrigin());
  std::vector<bool> Broadcasts;
  // Records the value of each broadcast, so both the number of changes and their direction can be
  // checked.
  Subject->OnSmartOriginChanged.AddLambda([&](bool bOn) { Broadcasts.push_back(bOn); });

  Subject->PositionModel(true);
  EXPECT_TRUE(Subject->GetIsSmartOrigin());
  // The orient component moves down by 50 to put the cube's centre on the actor, and the actor
  // moves up by 10, the half height. The cube then spans 0 .. 20 and stands on the ground.
  ExpectVector(Subject->GetActorLocation(), FVector(0, 0, 10));
  ExpectVector(Subject->GetLocOffsetFromOrigin(), FVector(0, 0, 10));
  ExpectVector(Subject->GetOrientComponent()->GetRelativeLocation(), FVector(0, 0, -50));
  EXPECT_EQ(Broadcasts, (std::vector<bool>{true}));

  Subject->PositionModel(true);  // already on
  // Asking for the state already in force must not notify listeners again.
  EXPECT_EQ(Broadcasts.size(), 1u);

  Subject->PositionModel(false);
  EXPECT_FALSE(Subject->GetIsSmartOrigin());
  ExpectVector(Subject->GetActorLocation(), FVector(0, 0, 0));
  ExpectVector(Subject->GetOrientComponent()->GetRelativeLocation(), FVector(0, 0, 0));
  ExpectVector(Subject->GetLocOffsetFromOrigin(), Subject->GetImportOffset());
  EXPECT_EQ(Broadcasts, (std::vector<bool>{true, false}));
}

// A turn about the actor's origin swings a model that sits away from it. The turn therefore has to
// be paired with a move that brings back the lowest height and the centre of the footprint.
TEST_F(PlacementTest, ATurnOnTheBaseKeepsTheModelStandingWhereItStood) {
  struct FCase {
    const char* Name;
    bool bSmartOrigin;
    FRotator Turn;
  };
  const FCase Cases[] = {
      {"a roll of 30 degrees", false, FRotator(0, 0, 30)},
      {"a pitch of 45 degrees", false, FRotator(45, 0, 0)},
      {"pitch, yaw and roll", false, FRotator(-20, 70, 110)},
      {"a roll of 30 degrees about a centred model", true, FRotator(0, 0, 30)},
      {"back upright", true, FRotator(0, 0, 0)},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Import(10, 50);  // spans Z 40 .. 60 over the actor's origin
    Subject->PositionModel(Case.bSmartOrigin);
    // Measured from the vertices, because GetWorldBounds ignores rotation and would show no
    // change.
    const std::optional<FBox> Before = kelvo::placement::WorldVertexBox(*Subject);
    ASSERT_TRUE(Before.has_value());
    kelvo::placement::TurnOnBase(*Subject, Case.Turn);
    // Compared exactly: the angles are to be stored as entered, not converted to an equivalent
    // set.
    EXPECT_EQ(Subject->GetRootComponent()->GetRelativeRotation(), Case.Turn) << "the angles as given";
    const std::optional<FBox> After = kelvo::placement::WorldVertexBox(*Subject);
    ASSERT_TRUE(After.has_value());
    EXPECT_NEAR(After->Min.Z, Before->Min.Z, 1e-3) << "on the ground it stood on";
    EXPECT_NEAR(After->GetCenter().X, Before->GetCenter().X, 1e-3) << "the footprint stays";
    EXPECT_NEAR(After->GetCenter().Y, Before->GetCenter().Y, 1e-3);
    // Stands the model upright again, so the next case does not start from this turn.
    kelvo::placement::TurnOnBase(*Subject, FRotator(0, 0, 0));
  }
  // A plain turn of the root, as the panel did before, sinks the cube.
  Import(10, 50);
  Subject->GetRootComponent()->SetRelativeRotationExact(FRotator(0, 0, 30), false, nullptr, ETeleportType::None);
  // The lowest corner ends near 40 * 0.866 - 10 * 0.5 = 29.6, well below the 40 it stood at.
  EXPECT_LT(kelvo::placement::WorldVertexBox(*Subject)->Min.Z, 39.0);
}

// Without vertices there is no base to keep, so the location must not change at all, hence the
// exact comparison.
TEST_F(PlacementTest, ATurnOnTheBaseOfNothingOnlyTurns) {
  const FVector Location = Subject->GetActorLocation();
  EXPECT_FALSE(kelvo::placement::WorldVertexBox(*Subject).has_value());
  kelvo::placement::TurnOnBase(*Subject, FRotator(10, 20, 30));
  EXPECT_EQ(Subject->GetRootComponent()->GetRelativeRotation(), FRotator(10, 20, 30));
  EXPECT_EQ(Subject->GetActorLocation(), Location);
}

TEST_F(PlacementTest, SmartOriginOnACentredModelOnlySetsTheFlag) {
  Import(10, 0);
  // Centred on the origin, the cube comes out of the import with the flag already on.
  ASSERT_TRUE(Subject->GetIsSmartOrigin());
  Subject->PositionModel(false);  // OrientComp sits at zero: nothing to undo
  EXPECT_TRUE(Subject->GetIsSmartOrigin());
}

// The origin point is the location minus the offset, here zero. Going from scale 1 to 2 doubles
// the offset (4, 6, 8) to (8, 12, 16), and the actor moves by the difference so that the point
// stays put.
TEST_F(PlacementTest, ScaleModelKeepsTheOriginPoint) {
  Import(10, 50);
  Subject->SetImportPlacement(FVector(4, 6, 8));
  // These three are copies taken before scaling; the checks compare against them.
  const FVector Origin = Subject->GetActorLocation() - Subject->GetLocOffsetFromOrigin();
  const FVector Offset = Subject->GetLocOffsetFromOrigin();
  const FVector Imported = Subject->GetImportOffset();

  Subject->ScaleModel(2);
  ExpectVector(Subject->GetActorScale3D(), FVector(2, 2, 2));
  ExpectVector(Subject->GetLocOffsetFromOrigin(), FVector(8, 12, 16));
  ExpectVector(Offset * 2.0, FVector(8, 12, 16));
  ExpectVector(Subject->GetImportOffset(), Imported * 2.0);
  ExpectVector(Subject->GetActorLocation() - Subject->GetLocOffsetFromOrigin(), Origin);

  const FVector Before = Subject->GetActorLocation();
  // The factor is the absolute scale, not a multiplier, so a second 2 changes nothing.
  Subject->ScaleModel(2);  // unchanged scale: nothing
  ExpectVector(Subject->GetActorLocation(), Before);
}

// With smart origin on, the offset's height is the half height that keeps the model on the ground.
// Scaled by 3 it goes from 10 to 30, and the actor rises by the 20 in between while X and Y stay
// at 5.
TEST_F(PlacementTest, SmartOriginScalesOnlyTheHeightOfTheOffset) {
  Import(10, 50);
  Subject->PositionModel(true);
  Subject->SetActorLocation(FVector(5, 5, 10));
  const FVector Offset = Subject->GetLocOffsetFromOrigin();
  // With a zero height the checks below would hold without any scaling.
  ASSERT_NE(Offset.Z, 0);
  Subject->ScaleModel(3);
  ExpectVector(Subject->GetLocOffsetFromOrigin(), FVector(Offset.X, Offset.Y, Offset.Z * 3));
  ExpectVector(Subject->GetActorLocation(), FVector(5, 5, 10 + 2 * Offset.Z));
}

TEST_F(PlacementTest, ZeroOrNonFiniteScaleLeavesThePlacementUsable) {
  Import(10, 50);
  Subject->ScaleModel(2);
  const FVector Location = Subject->GetActorLocation();
  // Each of these is ignored as a whole: neither the scale of 2 nor the location may move.
  for (const float Bad : {0.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    Subject->ScaleModel(Bad);
    ExpectVector(Subject->GetActorScale3D(), FVector(2, 2, 2));
    ExpectVector(Subject->GetActorLocation(), Location);
  }
  // Even from a zero scale set elsewhere, later scaling stays finite.
  Subject->SetActorScale3D(FVector(0, 0, 0));
  // The offsets change by the ratio of new to old scale, and an old scale of zero gives no finite
  // ratio.
  Subject->ScaleModel(1);
  EXPECT_TRUE(IsFinite(Subject->GetActorLocation()));
  EXPECT_TRUE(IsFinite(Subject->GetLocOffsetFromOrigin()));
  EXPECT_TRUE(IsFinite(Subject->GetImportOffset()));
  ExpectVector(Subject->GetActorScale3D(), FVector(1, 1, 1));
}

class SceneFitTest : public PlacementTest {
 protected:
  // Frees the mount point, since the next test mounts the same name on a temp folder of its own.
  void TearDown() override { FPackageName::UnregisterMountPoint("/SubjectFit/"); }

  // A scene whose volumes are default brushes (half size 100) scaled by the given factors.
  ULevelStreaming* LoadScene(const FString& Actors) {
    const FString Map =
        "{\"Class\": \"World\", \"LevelScriptClass\": \"/Script/KELVOTests.SubjectFitTestScript\", "
        "\"Actors\": [" +
        Actors + "]}";
    // Loaded assets are kept by package name, so each test has a map of its own.
    const FString Name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    EXPECT_TRUE(FFileHelper::SaveStringToFile(Map, Temp / ("scene/Maps/" + Name + ".json")));
    EXPECT_TRUE(FPackageName::RegisterMountPoint("/SubjectFit/", Temp / "scene/"));
    bool bSuccess = false;
    ULevelStreamingDynamic* Level = ULevelStreamingDynamic::LoadLevelInstance(
        Engine.GetWorld(), "/SubjectFit/Maps/" + Name, FVector::ZeroVector(), FRotator::ZeroRotator(), bSuccess);
    EXPECT_TRUE(bSuccess);
    // Streaming advances with the engine's ticks. Ten frames are the limit, so a level that never
    // shows fails the next check instead of looping on.
    for (int Frame = 0; Level && Frame < 10 && !Level->IsLevelVisible(); ++Frame) Engine.GetLoop().Tick();
    EXPECT_TRUE(Level && Level->GetLevelScriptActor());
    // Makes this the hub's current scene, which is where the fit finds the volumes. It has to
    // happen before Import.
    FKelvoSubsystemTestAccess::SetCurrentSceneLevel(*Engine.Hub(), Level);
    return Level;
  }
};

TEST_F(SceneFitTest, LargeModelShrinksAndRisesIntoTheMaximumVolume) {
  LoadScene(
      R"({"Class": "/Script/Engine.Volume", "Name": "MaxVolume", "Location": [0, 0, 100], "Scale": [0.1, 0.1, 0.1]})");
  // The volume is 100 * 0.1 = 10 in half size around height 100. The cube has half size 20, so it
  // shrinks by 0.5 and rises by 100 to fill 90 .. 110.
  Import(20, 0);
  ExpectVector(Subject->GetActorScale3D(), FVector(0.5, 0.5, 0.5));
  ExpectVector(Subject->GetActorLocation(), FVector(0, 0, 100));
  ExpectVector(Subject->GetImportOffset(), FVector(0, 0, 100));
  ExpectVector(Subject->GetImportScale(), FVector(0.5, 0.5, 0.5));
  const FBox World = Subject->GetWorldBounds();
  EXPECT_NEAR(World.Min.Z, 90, 1e-6);
  EXPECT_NEAR(World.Max.Z, 110, 1e-6);
  // Moving the actor instead of the orient component leaves the model centred on it, so the flag
  // stays on.
  EXPECT_TRUE(Subject->GetIsSmartOrigin());
}

TEST_F(SceneFitTest, SmallModelGrowsToTheMinimumVolume) {
  LoadScene(R"({"Class": "/Script/Engine.Volume", "Name": "MinVolume", "Scale": [0.1, 0.1, 0.1]},
               {"Class": "/Script/Engine.Volume", "Name": "MaxVolume", "Location": [0, 0, 100]})");
  // The minimum volume has half size 10, and 10 / 5 gives the scale of 2. The maximum volume
  // reaches from 0 to 200, so the grown cube is lifted by 10.
  Import(5, 0);
  ExpectVector(Subject->GetActorScale3D(), FVector(2, 2, 2));
  // Grown to half size 10 and lifted onto the maximum volume's floor.
  EXPECT_NEAR(Subject->GetWorldBounds().Min.Z, 0, 1e-6);
  // A reimport keeps the placement the fit gave.
  Subject->ImportScene(Subject->GetModelFileName(), true);
  ExpectVector(Subject->GetActorScale3D(), FVector(2, 2, 2));
}

TEST_F(SceneFitTest, ModelTooLargeToMeasureIsPlacedByTheDefaultBox) {
  LoadScene(
      R"({"Class": "/Script/Engine.Volume", "Name": "MaxVolume", "Location": [0, 0, 100], "Scale": [0.1, 0.1, 0.1]})");
  Import(1e308, 0);  // its size overflows: no usable bounds
  // Half of the largest size is still a finite double, but the full edge of 2e308 is not. A fixed
  // box of 200 a side standing on the ground takes its place.
  EXPECT_EQ(Subject->Bounds.Min, FVector(-100, -100, 0));
  EXPECT_EQ(Subject->Bounds.Max, FVector(100, 100, 200));
  const FVector Scale = Subject->GetActorScale3D();
  EXPECT_TRUE(IsFinite(Scale));
  // Zero would be finite too, so a model shrunk to nothing is ruled out separately.
  EXPECT_GT(Scale.X, 0);
  EXPECT_TRUE(IsFinite(Subject->GetActorLocation()));
}

TEST_F(PlacementTest, SmartOriginNeedsTheCentreWithinAHundredth) {
  // The value 0 comes last to show that the flag turns on again after an import that left it off.
  for (const auto& [Z, bExpected] : std::vector<std::pair<double, bool>>{{0.0099, true}, {0.011, false}, {0, true}}) {
    SCOPED_TRACE(Z);
    Import(10, Z);
    EXPECT_EQ(Subject->GetIsSmartOrigin(), bExpected);
  }
}

TEST_F(SceneFitTest, SceneWithoutVolumesLeavesTheModelAlone) {
  // An empty actor list: the script runs but reports no volumes, so neither scale nor location has
  // a reason to change.
  LoadScene("");
  Import(5, 0);
  ExpectVector(Subject->GetActorScale3D(), FVector(1, 1, 1));
  ExpectVector(Subject->GetActorLocation(), FVector(0, 0, 0));
}

}  // namespace
}  // namespace kelvo::test
