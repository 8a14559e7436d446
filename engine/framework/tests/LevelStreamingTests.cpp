/*
 * Streams level assets from the test data folder into a world and checks when actors appear, which
 * events fire and what is left afterwards. Load requests a level instance and binds a listener to
 * its events; later changes are requested through setters on the streaming level, and World->Tick
 * carries them out. Props, level script and listener write to one note list, so the tests can
 * check the order of BeginPlay calls and events together. Tests call Take to discard the notes of
 * a setup step before the step they check.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/framework/Level.h"
#include "engine/framework/LevelScriptActor.h"
#include "engine/framework/LevelStreaming.h"
#include "engine/framework/PackageName.h"
#include "engine/framework/Volume.h"
#include "engine/framework/World.h"
#include "engine/framework/tests/FrameworkTestLog.h"

namespace {

using kelvo::framework_tests::FScopedNotes;
using kelvo::framework_tests::Note;

class ATestProp : public AActor {
  KELVO_CLASS(ATestProp, AActor)
 public:
  // The root component gives the prop a transform, which the streamed level needs in order to
  // place it.
  ATestProp() { SetRootComponent(AddComponent<USceneComponent>(FName("Root"))); }
  void BeginPlay() override { Note(GetName() + ".BeginPlay"); }
};
KELVO_IMPLEMENT_CLASS(ATestProp, "TestProp", "/Script/FrameworkTests")

// A level script as content writes one: it finds the level's actors on BeginPlay.
class ATestLevelScript : public ALevelScriptActor {
  KELVO_CLASS(ATestLevelScript, ALevelScriptActor)
 public:
  void BeginPlay() override {
    // The count includes the script itself and is 0 without a level. For Studio it is 3: the prop,
    // the volume and the script, which shows that the level is complete before its script begins.
    Note("Script.BeginPlay(" + std::to_string(GetLevel() ? GetLevel()->GetActors().size() : 0) + " actors)");
  }
};
KELVO_IMPLEMENT_CLASS(ATestLevelScript, "TestLevelScript", "/Script/FrameworkTests")

// Binds the streaming events by function name, as the hub does.
class UStreamingListener : public UObject {
  KELVO_CLASS(UStreamingListener, UObject)
 public:
  // Load binds this to OnLevelShown, hence the note says Shown and not loaded.
  void OnSceneLoaded() { Note("Shown"); }
  void OnHidden() { Note("Hidden"); }
  void OnUnloaded() { Note("Unloaded"); }
  // The strings have to match the ones Load passes to AddDynamic, since a binding finds its
  // function through them.
  static void RegisterFunctions(UClass& Class) {
    Class.AddMemberFunction("OnSceneLoaded", &UStreamingListener::OnSceneLoaded);
    Class.AddMemberFunction("OnHidden", &UStreamingListener::OnHidden);
    Class.AddMemberFunction("OnUnloaded", &UStreamingListener::OnUnloaded);
  }
};
KELVO_IMPLEMENT_CLASS(UStreamingListener, "StreamingListener", "/Script/FrameworkTests")

class LevelStreamingTest : public ::testing::Test {
 protected:
  // Runs once for the whole suite, before any test resolves a path under /Levels/. The macro has
  // to be a string literal, because it is joined to the text after it at compile time.
  static void SetUpTestSuite() { FPackageName::RegisterMountPoint("/Levels/", KELVO_TEST_DATA_DIR "/Levels/"); }
  void SetUp() override {
    World = NewObject<UWorld>(nullptr, FName("StreamingWorld"));
    // Play has begun before any level is requested, so streamed actors get BeginPlay during the
    // tick that shows their level.
    World->BeginPlay();
    Listener = NewObject<UStreamingListener>(World, FName("Listener"));
  }
  void TearDown() override {
    // Marking only flags the world; the collection that follows destroys it, so the next test can
    // create another under the same name.
    World->MarkAsGarbage();
    CollectGarbage();
  }

  // Requests a level and binds the listener to its three events. Binding after the call is early
  // enough because the events do not fire before the next tick. On failure it returns null with
  // nothing bound, and it checks that the success flag agrees with the pointer.
  ULevelStreamingDynamic* Load(const FString& Path, const FVector& Location = FVector::ZeroVector(),
                               const FRotator& Rotation = FRotator::ZeroRotator(), const FString& Override = "") {
    bool bSuccess = false;
    ULevelStreamingDynamic* Level =
        ULevelStreamingDynamic::LoadLevelInstance(World, Path, Location, Rotation, bSuccess, Override);
    EXPECT_EQ(bSuccess, Level != nullptr);
    if (Level) {
      Level->OnLevelShown.AddDynamic(Listener, "OnSceneLoaded");
      Level->OnLevelHidden.AddDynamic(Listener, "OnHidden");
      Level->OnLevelUnloaded.AddDynamic(Listener, "OnUnloaded");
    }
    return Level;
  }
  // Returns the first actor with exactly this name, or null. In a world with two copies of a level
  // only one prop is called Prop, so the other has to be reached through its level.
  AActor* FindActor(const char* Name) const {
    for (AActor* Actor : World->GetActors())
      if (Actor->GetName() == Name) return Actor;
    return nullptr;
  }

  FScopedNotes Notes;
  UWorld* World = nullptr;
  UStreamingListener* Listener = nullptr;
};

TEST_F(LevelStreamingTest, LoadsAndShowsOnTheNextTickNeverInsideTheCall) {
  ULevelStreamingDynamic* Level = Load("/Levels/Studio", FVector(100, 0, 0), FRotator(0, 90, 0));
  ASSERT_NE(Level, nullptr);
  EXPECT_EQ(Level->GetWorldAssetPackageName(), "/Levels/Studio");
  // The world lists the streaming level at once, although its actors do not exist before the tick.
  EXPECT_EQ(World->GetStreamingLevels(), (std::vector<ULevelStreaming*>{Level}));
  EXPECT_FALSE(Level->IsLevelLoaded());
  EXPECT_FALSE(Level->IsLevelVisible());
  EXPECT_EQ(Level->GetLevelScriptActor(), nullptr);
  EXPECT_TRUE(Notes.Take().empty()) << "nothing spawns or fires inside LoadLevelInstance";

  World->Tick(0.1f);
  EXPECT_TRUE(Level->IsLevelLoaded());
  EXPECT_TRUE(Level->IsLevelVisible());
  // The level's actors begin first, then the script, and the shown event comes last, so a handler
  // finds everything already in play.
  EXPECT_EQ(Notes.Take(), (std::vector<FString>{"Prop.BeginPlay", "Script.BeginPlay(3 actors)", "Shown"}));
  auto* Script = Cast<ATestLevelScript>(Level->GetLevelScriptActor());
  ASSERT_NE(Script, nullptr);
  EXPECT_EQ(Script->GetLevel(), Level->GetLoadedLevel());

  // The actor's own transform, then the level's: (10, 0, 0) turned 90 degrees about Z, moved by (100, 0, 0).
  AActor* Prop = FindActor("Prop");
  ASSERT_NE(Prop, nullptr);
  const FVector Location = Prop->GetActorLocation();
  EXPECT_TRUE(Location.Equals(FVector(100, 10, 0), 1e-6)) << Location.X << ", " << Location.Y << ", " << Location.Z;
  // The level's turn contributes 90 degrees and the prop's own yaw the other 90.
  EXPECT_NEAR(Prop->GetActorRotation().Yaw, 180.0, 1e-6);
  // A level instance is placed by location and rotation only, so this scale is the actor's own.
  EXPECT_TRUE(Prop->GetActorScale3D().Equals(FVector(2, 2, 2), 1e-9));
  auto* Volume = Cast<AVolume>(FindActor("MaxVolume"));
  ASSERT_NE(Volume, nullptr);
  // The extent is measured from the centre, so the box is 400 across. As it is equal on all axes,
  // the level's quarter turn does not alter it.
  EXPECT_TRUE(Volume->GetRootComponent()->Bounds.BoxExtent.Equals(FVector(200, 200, 200), 1e-6));

  World->Tick(0.1f);
  EXPECT_TRUE(Notes.Take().empty()) << "shown once";
}

TEST_F(LevelStreamingTest, BadLevelsFailCleanly) {
  struct FCase {
    const char* Path;
    const char* Why;
  };
  // Each of these has to fail within the call itself, so the content is checked there and not when
  // the actors are spawned on a later tick.
  const FCase Cases[] = {
      {"/Levels/Missing", "no such asset"},
      {"/Levels/Bad/Truncated", "truncated JSON"},
      {"/Levels/Bad/NotALevel", "an asset of another class"},
      {"/Levels/Bad/NotAnActor", "an actor entry whose class is no actor"},
      {"/Levels/Bad/ShortLocation", "a location of two numbers"},
      {"/Levels/Bad/TextScale", "a scale of strings"},
      {"/Levels/Bad/ActorsNotArray", "\"Actors\" as an object"},
      {"/Levels/Bad/EntryNotObject", "an actor entry that is a number"},
      {"/Levels/Bad/ScriptNotAScript", "a script class that is no level script"},
      {"/Unmounted/Studio", "a path outside every mount"},
      {"/Levels/../Levels/Studio", "a path that leaves its mount"},
      {"", "an empty path"},
  };
  for (const FCase& Case : Cases) {
    // Starts as true, so that the check below proves the call wrote false.
    bool bSuccess = true;
    EXPECT_EQ(ULevelStreamingDynamic::LoadLevelInstance(World, Case.Path, FVector::ZeroVector(),
                                                        FRotator::ZeroRotator(), bSuccess),
              nullptr)
        << Case.Why;
    EXPECT_FALSE(bSuccess) << Case.Why;
  }
  bool bSuccess = true;
  EXPECT_EQ(ULevelStreamingDynamic::LoadLevelInstance(nullptr, "/Levels/Plain", FVector::ZeroVector(),
                                                      FRotator::ZeroRotator(), bSuccess),
            nullptr)
      << "no world";
  EXPECT_FALSE(bSuccess);
  // A failed request must not leave an entry behind for later ticks to work on.
  EXPECT_TRUE(World->GetStreamingLevels().empty());
}

TEST_F(LevelStreamingTest, ALevelWithoutScriptClassGetsThePlainScript) {
  ULevelStreamingDynamic* Level = Load("/Levels/Plain");
  ASSERT_NE(Level, nullptr);
  World->Tick(0.1f);
  ALevelScriptActor* Script = Level->GetLevelScriptActor();
  ASSERT_NE(Script, nullptr);
  // Compares the exact class, so a derived script such as ATestLevelScript would not pass.
  EXPECT_EQ(Script->GetClass(), ALevelScriptActor::StaticClass());
  // The script counts as one of the level's actors, and here it is the only one.
  EXPECT_EQ(Level->GetLoadedLevel()->GetActors(), (std::vector<AActor*>{Script}));
}

TEST_F(LevelStreamingTest, RemovalBeforeTheFirstTickNeverLoadsNorShows) {
  ULevelStreamingDynamic* First = Load("/Levels/Studio");
  ULevelStreamingDynamic* Second = Load("/Levels/Studio");
  ASSERT_NE(First, nullptr);
  ASSERT_NE(Second, nullptr);
  // Removes just the shown binding, by the same object and name that Load used. Hidden and
  // Unloaded stay bound, so the notes below also show that neither fires for a level that was
  // never loaded.
  First->OnLevelShown.RemoveDynamic(Listener, "OnSceneLoaded");
  First->SetIsRequestingUnloadAndRemoval(true);
  const TWeakObjectPtr<ULevelStreamingDynamic> WeakFirst(First);

  World->Tick(0.1f);
  EXPECT_FALSE(WeakFirst.IsValid()) << "taken out of the world for good";
  EXPECT_EQ(World->GetStreamingLevels(), (std::vector<ULevelStreaming*>{Second}));
  // One set of notes, all from Second. The prop is called plain Prop, so First did not spawn one
  // that took the name.
  EXPECT_EQ(Notes.Take(), (std::vector<FString>{"Prop.BeginPlay", "Script.BeginPlay(3 actors)", "Shown"}));
}

TEST_F(LevelStreamingTest, UnloadAndRemovalDestroysTheActorsOnTheNextTick) {
  ULevelStreamingDynamic* Level = Load("/Levels/Studio");
  ASSERT_NE(Level, nullptr);
  World->Tick(0.1f);
  Notes.Take();
  // Weak pointers, as both actors are destroyed below and raw ones could not be tested after that.
  const TWeakObjectPtr<AActor> Prop(FindActor("Prop"));
  const TWeakObjectPtr<ALevelScriptActor> Script(Level->GetLevelScriptActor());
  ASSERT_TRUE(Prop.IsValid());

  Level->SetIsRequestingUnloadAndRemoval(true);
  EXPECT_TRUE(Prop.IsValid()) << "the request acts on the next tick";
  World->Tick(0.1f);
  EXPECT_FALSE(Prop.IsValid());
  EXPECT_FALSE(Script.IsValid());
  // This world has no game mode or players, so the level's actors were the only ones in it.
  EXPECT_TRUE(World->GetActors().empty());
  EXPECT_TRUE(World->GetStreamingLevels().empty());
  // A visible level is hidden before it is unloaded, so both events arrive in the same tick.
  EXPECT_EQ(Notes.Take(), (std::vector<FString>{"Hidden", "Unloaded"}));
}

TEST_F(LevelStreamingTest, HidingKeepsTheActorsAndShowingLeavesHiddenOnesHidden) {
  ULevelStreamingDynamic* Level = Load("/Levels/Studio");
  ASSERT_NE(Level, nullptr);
  World->Tick(0.1f);
  Notes.Take();
  AActor* Prop = FindActor("Prop");
  AActor* Volume = FindActor("MaxVolume");
  ASSERT_NE(Prop, nullptr);
  ASSERT_NE(Volume, nullptr);
  // Hidden by the test before the level is, so that showing the level again has to tell this actor
  // from the ones the level hid.
  Volume->SetActorHiddenInGame(true);

  Level->SetShouldBeVisible(false);
  World->Tick(0.1f);
  EXPECT_FALSE(Level->IsLevelVisible());
  EXPECT_TRUE(Level->IsLevelLoaded());
  EXPECT_TRUE(Prop->IsHidden());

  Level->SetShouldBeVisible(true);
  World->Tick(0.1f);
  EXPECT_TRUE(Level->IsLevelVisible());
  EXPECT_FALSE(Prop->IsHidden());
  EXPECT_TRUE(Volume->IsHidden()) << "the content hid it, not the level";
  // No BeginPlay appears between the two events: the same actors come back and nothing is spawned
  // again.
  EXPECT_EQ(Notes.Take(), (std::vector<FString>{"Hidden", "Shown"}));
}

TEST_F(LevelStreamingTest, UnloadingKeepsTheStreamingLevelAndLoadingAgainRespawns) {
  ULevelStreamingDynamic* Level = Load("/Levels/Studio");
  ASSERT_NE(Level, nullptr);
  World->Tick(0.1f);
  Notes.Take();

  // Clears only the loaded request. The level still wants to be visible, which is why asking for
  // loading again further down is enough to show it.
  Level->SetShouldBeLoaded(false);
  World->Tick(0.1f);
  EXPECT_FALSE(Level->IsLevelLoaded());
  EXPECT_EQ(Level->GetLevelScriptActor(), nullptr);
  EXPECT_TRUE(World->GetActors().empty());
  // Unlike removal, unloading leaves the streaming level in the world, and so it can be loaded
  // again.
  EXPECT_EQ(World->GetStreamingLevels(), (std::vector<ULevelStreaming*>{Level}));
  EXPECT_EQ(Notes.Take(), (std::vector<FString>{"Hidden", "Unloaded"}));

  Level->SetShouldBeLoaded(true);
  World->Tick(0.1f);
  EXPECT_TRUE(Level->IsLevelVisible());
  EXPECT_NE(FindActor("Prop"), nullptr);
  // The new prop is called Prop again, because the old one was destroyed and freed the name.
  EXPECT_EQ(Notes.Take(), (std::vector<FString>{"Prop.BeginPlay", "Script.BeginPlay(3 actors)", "Shown"}));
}

TEST_F(LevelStreamingTest, TwoInstancesOfOneLevelStandSideBySide) {
  ULevelStreamingDynamic* Left = Load("/Levels/Studio", FVector(-500, 0, 0));
  // The last argument names this streaming level, while Left gets a generated name.
  ULevelStreamingDynamic* Right = Load("/Levels/Studio", FVector(500, 0, 0), FRotator::ZeroRotator(), "Right");
  ASSERT_NE(Left, nullptr);
  ASSERT_NE(Right, nullptr);
  EXPECT_NE(Left->GetFName(), Right->GetFName());
  EXPECT_EQ(Right->GetName(), "Right");
  bool bSuccess = true;
  // No tick has run yet, so the name counts as taken from the moment Right was requested, not from
  // when its actors exist.
  EXPECT_EQ(ULevelStreamingDynamic::LoadLevelInstance(World, "/Levels/Studio", FVector::ZeroVector(),
                                                      FRotator::ZeroRotator(), bSuccess, "Right"),
            nullptr)
      << "the override names a streaming level the world has";
  EXPECT_FALSE(bSuccess);

  World->Tick(0.1f);
  const std::vector<AActor*> LeftActors = Left->GetLoadedLevel()->GetActors();
  const std::vector<AActor*> RightActors = Right->GetLoadedLevel()->GetActors();
  ASSERT_EQ(LeftActors.size(), 3u);
  ASSERT_EQ(RightActors.size(), 3u);
  EXPECT_EQ(LeftActors[0]->GetName(), "Prop");
  EXPECT_NE(RightActors[0]->GetName(), "Prop") << "a taken name gets a unique one";
  // The prop sits at 10 on X within the level, and the level is moved by 500 without a turn: 10 +
  // 500 = 510.
  EXPECT_TRUE(RightActors[0]->GetActorLocation().Equals(FVector(510, 0, 0), 1e-6));
  // Three actors for each instance; nothing is shared between the two.
  EXPECT_EQ(World->GetActors().size(), 6u);
}

}  // namespace
