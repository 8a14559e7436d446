/*
 * Drives a UGameInstance through its lifetime and checks its subsystems, local players and async
 * actions, largely by the order of text notes. The test classes register themselves with the
 * engine and write a note from their overridden hooks; a test then compares what Take returns with
 * the expected sequence. The fixture gives each test a fresh game instance and note list, and
 * MakeWorld adds a world when players or actors are needed. Registration order is part of the
 * expected results, so moving or adding a subsystem class here changes them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/framework/BlueprintAsyncActionBase.h"
#include "engine/framework/GameInstance.h"
#include "engine/framework/GameMode.h"
#include "engine/framework/GameViewportClient.h"
#include "engine/framework/PlayerController.h"
#include "engine/framework/World.h"
#include "engine/framework/tests/FrameworkTestLog.h"

namespace {

using kelvo::framework_tests::Note;

// Registered in this order: First, Second (which needs Third), Third,
// Declining, Abstract, FromAbstract.
class UFirstTestSubsystem : public UGameInstanceSubsystem {
  KELVO_CLASS(UFirstTestSubsystem, UGameInstanceSubsystem)
 public:
  void Initialize(FSubsystemCollectionBase& collection) override {
    Super::Initialize(collection);
    // Looked up from inside Initialize, so this is true only if the collection already holds the
    // subsystem before it calls Initialize.
    bFoundSelf = GetGameInstance() && GetGameInstance()->GetSubsystem<UFirstTestSubsystem>() == this;
    Note("First.Initialize");
  }
  void Deinitialize() override { Note("First.Deinitialize"); }
  bool bFoundSelf = false;
};
KELVO_IMPLEMENT_CLASS(UFirstTestSubsystem, "FirstTestSubsystem", "/Script/FrameworkTests")

class UThirdTestSubsystem;

class USecondTestSubsystem : public UGameInstanceSubsystem {
  KELVO_CLASS(USecondTestSubsystem, UGameInstanceSubsystem)
 public:
  // Defined further down, after UThirdTestSubsystem, because the body uses that class as a
  // template argument.
  void Initialize(FSubsystemCollectionBase& collection) override;
  void Deinitialize() override { Note("Second.Deinitialize"); }
  UThirdTestSubsystem* Dependency = nullptr;
};
KELVO_IMPLEMENT_CLASS(USecondTestSubsystem, "SecondTestSubsystem", "/Script/FrameworkTests")

class UThirdTestSubsystem : public UGameInstanceSubsystem {
  KELVO_CLASS(UThirdTestSubsystem, UGameInstanceSubsystem)
 public:
  void Initialize(FSubsystemCollectionBase&) override { Note("Third.Initialize"); }
  void Deinitialize() override { Note("Third.Deinitialize"); }
};
KELVO_IMPLEMENT_CLASS(UThirdTestSubsystem, "ThirdTestSubsystem", "/Script/FrameworkTests")

void USecondTestSubsystem::Initialize(FSubsystemCollectionBase& collection) {
  // The Begin and End notes bracket the dependency call. Third.Initialize lands between them only
  // if the dependency is initialised within the call and not in its own later turn.
  Note("Second.Initialize.Begin");
  Dependency = collection.InitializeDependency<UThirdTestSubsystem>();
  Note("Second.Initialize.End");
}

class UDecliningTestSubsystem : public UGameInstanceSubsystem {
  KELVO_CLASS(UDecliningTestSubsystem, UGameInstanceSubsystem)
 public:
  // Refuses for whatever outer it is given. Were the answer ignored, the note from Initialize
  // would appear in the expected list and fail the test.
  bool ShouldCreateSubsystem(UObject*) const override { return false; }
  void Initialize(FSubsystemCollectionBase&) override { Note("Declining.Initialize"); }
};
KELVO_IMPLEMENT_CLASS(UDecliningTestSubsystem, "DecliningTestSubsystem", "/Script/FrameworkTests")

class UAbstractTestSubsystem : public UGameInstanceSubsystem {
  KELVO_CLASS(UAbstractTestSubsystem, UGameInstanceSubsystem)
 public:
  // The pure virtual makes this class impossible to construct although it is registered, so the
  // collection has to skip it, yet a lookup by this type can still return a derived subsystem.
  virtual const char* Kind() const = 0;
};
KELVO_IMPLEMENT_CLASS(UAbstractTestSubsystem, "AbstractTestSubsystem", "/Script/FrameworkTests")

class UFromAbstractTestSubsystem : public UAbstractTestSubsystem {
  KELVO_CLASS(UFromAbstractTestSubsystem, UAbstractTestSubsystem)
 public:
  const char* Kind() const override { return "concrete"; }
  void Initialize(FSubsystemCollectionBase&) override { Note("FromAbstract.Initialize"); }
  void Deinitialize() override { Note("FromAbstract.Deinitialize"); }
};
KELVO_IMPLEMENT_CLASS(UFromAbstractTestSubsystem, "FromAbstractTestSubsystem", "/Script/FrameworkTests")

class ATestPlayerController : public APlayerController {
  KELVO_CLASS(ATestPlayerController, APlayerController)
 public:
  // The note carries the object's name, which the engine picks for a spawned controller; tests
  // therefore build the expected text from GetName.
  void ReceivedPlayer() override { Note(GetName() + ".ReceivedPlayer"); }
  void BeginPlay() override { Note(GetName() + ".BeginPlay"); }
};
KELVO_IMPLEMENT_CLASS(ATestPlayerController, "TestPlayerController", "/Script/FrameworkTests")

struct GameInstanceTest : ::testing::Test {
  // As a member it is constructed before SetUp and destroyed after TearDown, so notes made while
  // the game instance shuts down still have a list to go to.
  kelvo::framework_tests::FScopedNotes Notes;
  UGameInstance* GameInstance = nullptr;

  // Init is left to the tests that need subsystems. In the others the notes hold controller
  // entries alone.
  void SetUp() override { GameInstance = NewObject<UGameInstance>(); }
  void TearDown() override {
    // Runs a second time for tests that shut the game instance down themselves, so Shutdown has to
    // accept a repeated call. It comes before DestroyAll because the game instance must still
    // exist.
    GameInstance->Shutdown();
    FUObjectArray::Get().DestroyAll();
  }
  // A world with a game mode and a viewport, as the engine loop sets them up.
  UWorld* MakeWorld(bool bBeginPlay) {
    UWorld* world = NewObject<UWorld>();
    // World and game instance are linked in both directions: the world leads an actor to its game
    // instance, and the game instance needs the world to spawn controllers.
    world->SetGameInstance(GameInstance);
    GameInstance->SetWorld(world);
    auto* viewport = NewObject<UGameViewportClient>();
    viewport->Init(GameInstance);
    GameInstance->SetGameViewportClient(viewport);
    AGameModeBase* mode = world->SpawnActor<AGameModeBase>();
    // Has to be set before a local player is created, since the player's controller and pawn are
    // spawned from these classes.
    mode->PlayerControllerClass = ATestPlayerController::StaticClass();
    mode->DefaultPawnClass = APawn::StaticClass();
    world->SetGameMode(mode);
    // Whether play begins here or after the players are created decides if BeginPlay or
    // ReceivedPlayer is noted first.
    if (bBeginPlay) world->BeginPlay();
    return world;
  }
};

TEST_F(GameInstanceTest, SubsystemsInitialiseInOrderAndDeinitialiseInReverse) {
  GameInstance->Init();
  // Second asks for Third while it initialises, so Third runs there and is not initialised again
  // when its own turn comes.
  EXPECT_EQ(Notes.Take(), (std::vector<FString>{"First.Initialize", "Second.Initialize.Begin", "Third.Initialize",
                                                "Second.Initialize.End", "FromAbstract.Initialize"}))
      << "registration order, a dependency first, no declining or abstract class";

  auto* first = GameInstance->GetSubsystem<UFirstTestSubsystem>();
  auto* second = GameInstance->GetSubsystem<USecondTestSubsystem>();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(first->bFoundSelf) << "a subsystem is found during its own Initialize";
  EXPECT_EQ(second->Dependency, GameInstance->GetSubsystem<UThirdTestSubsystem>());
  EXPECT_EQ(first->GetGameInstance(), GameInstance);
  EXPECT_EQ(first->GetOuter(), GameInstance);
  EXPECT_EQ(GameInstance->GetSubsystem<UDecliningTestSubsystem>(), nullptr);
  // Asks by the abstract class, of which no instance can exist, so the result has to be the
  // UFromAbstractTestSubsystem object.
  auto* byBase = GameInstance->GetSubsystem<UAbstractTestSubsystem>();
  ASSERT_NE(byBase, nullptr) << "a base class finds the subsystem derived from it";
  EXPECT_STREQ(byBase->Kind(), "concrete");
  // The four are First, Second, Third and FromAbstract. It is a lower bound because other
  // subsystem classes registered in the same program are created too.
  EXPECT_GE(GameInstance->GetSubsystemArray<UGameInstanceSubsystem>().size(), 4u);

  // Taken before Shutdown, because afterwards the raw pointer can no longer tell whether the
  // object is gone.
  const TWeakObjectPtr<UFirstTestSubsystem> weakFirst(first);
  GameInstance->Init();
  EXPECT_TRUE(Notes.Take().empty()) << "a second Init makes nothing";
  GameInstance->Shutdown();
  // Initialize finished in the order First, Third, Second, FromAbstract, as Third completed inside
  // Second. Reversed, Second goes before the Third it depends on, so a dependency outlives its
  // user.
  EXPECT_EQ(Notes.Take(), (std::vector<FString>{"FromAbstract.Deinitialize", "Second.Deinitialize",
                                                "Third.Deinitialize", "First.Deinitialize"}))
      << "the reverse of the order in which Initialize finished";
  EXPECT_FALSE(weakFirst.IsValid());
  EXPECT_EQ(GameInstance->GetSubsystem<UFirstTestSubsystem>(), nullptr);
}

TEST_F(GameInstanceTest, LocalPlayersAddedAndRemoved) {
  UWorld* world = MakeWorld(/*bBeginPlay=*/true);
  FString error;
  ULocalPlayer* p0 = GameInstance->CreateLocalPlayer(0, error, true);
  ASSERT_NE(p0, nullptr) << error;
  EXPECT_TRUE(error.empty());
  APlayerController* pc0 = p0->GetPlayerController();
  ASSERT_NE(pc0, nullptr);
  EXPECT_TRUE(pc0->IsA<ATestPlayerController>()) << "the game mode's controller class";
  EXPECT_EQ(pc0->GetLocalPlayer(), p0);
  EXPECT_NE(pc0->GetPawn(), nullptr) << "the game mode's default pawn is possessed";
  EXPECT_EQ(Notes.Take(), (std::vector<FString>{pc0->GetName() + ".BeginPlay", pc0->GetName() + ".ReceivedPlayer"}))
      << "once play has begun a controller begins when spawned, then receives its player";

  // A taken id is refused with a null result and a message, and the player who holds it stays as
  // it was.
  EXPECT_EQ(GameInstance->CreateLocalPlayer(0, error, true), nullptr);
  EXPECT_EQ(error, "A local player already exists for controller ID 0");

  std::vector<int32> ids;
  // Ids 1, 2 and 3 follow the 0 already taken. The last round, i == 2, passes false for the
  // controller, which leaves four players but three controllers.
  for (int i = 0; i < 3; ++i) {
    ULocalPlayer* p = GameInstance->CreateLocalPlayer(-1, error, i != 2);
    ASSERT_NE(p, nullptr) << error;
    ids.push_back(p->GetControllerId());
  }
  EXPECT_EQ(ids, (std::vector<int32>{1, 2, 3})) << "-1 takes the lowest free id";
  EXPECT_EQ(GameInstance->GetLocalPlayerByIndex(3)->GetPlayerController(), nullptr) << "asked for no controller";
  // Ids 0 to 3 are in use, so a request for the lowest free id fails on the player limit.
  EXPECT_EQ(GameInstance->CreateLocalPlayer(-1, error, true), nullptr);
  EXPECT_EQ(error, "Maximum number of players (4) already created");
  EXPECT_EQ(world->GetNumPlayerControllers(), 3);

  // Four players share the view in quarters.
  const std::vector<ULocalPlayer*> players = GameInstance->GetLocalPlayers();
  ASSERT_EQ(players.size(), 4u);
  // Origin and size are fractions of the whole view: the fourth player starts halfway along both
  // axes and covers half of each.
  EXPECT_EQ(players[3]->Origin, FVector2D(0.5, 0.5));
  EXPECT_EQ(players[3]->Size, FVector2D(0.5, 0.5));

  // The vector is a copy, so the removal below does not shift its entries. Index 1 is the player
  // with controller id 1.
  ULocalPlayer* p1 = players[1];
  APlayerController* pc1 = p1->GetPlayerController();
  const TWeakObjectPtr<APlayerController> weakPc1(pc1);
  EXPECT_TRUE(GameInstance->RemoveLocalPlayer(p1));
  // The player has left the list by now, so removing it again reports false and changes nothing.
  EXPECT_FALSE(GameInstance->RemoveLocalPlayer(p1));
  EXPECT_FALSE(weakPc1.IsValid()) << "its controller is destroyed with it";
  // One of three controllers is gone, and one of four players.
  EXPECT_EQ(world->GetNumPlayerControllers(), 2);
  EXPECT_EQ(GameInstance->GetNumLocalPlayers(), 3);
  EXPECT_EQ(GameInstance->GetFirstGamePlayer(), p0);
  // Ids 0, 2 and 3 remain, which makes 1 the lowest free one again.
  EXPECT_EQ(GameInstance->CreateLocalPlayer(-1, error, true)->GetControllerId(), 1) << "the freed id is reused";

  // The count is read once and runs from 4 down to 2, so three players are removed. Taking the
  // last each time leaves p0, the first, in place.
  for (std::size_t n = GameInstance->GetLocalPlayers().size(); n > 1; --n)
    GameInstance->RemoveLocalPlayer(GameInstance->GetLocalPlayers().back());
  EXPECT_EQ(p0->Origin, FVector2D(0, 0));
  EXPECT_EQ(p0->Size, FVector2D(1, 1)) << "one player has the whole view again";
}

TEST_F(GameInstanceTest, ControllerReceivesItsPlayerBeforePlayBegins) {
  UWorld* world = MakeWorld(/*bBeginPlay=*/false);
  FString error;
  ULocalPlayer* p0 = GameInstance->CreateLocalPlayer(0, error, true);
  ASSERT_NE(p0, nullptr) << error;
  // Play begins only after the player has its controller, which turns round the order seen in
  // LocalPlayersAddedAndRemoved.
  world->BeginPlay();
  const FString pc = p0->GetPlayerController()->GetName();
  EXPECT_EQ(Notes.Take(), (std::vector<FString>{pc + ".ReceivedPlayer", pc + ".BeginPlay"}));

  // This game instance was never given a world. The player itself is still created, even though a
  // controller was asked for.
  EXPECT_EQ(NewObject<UGameInstance>()->CreateLocalPlayer(0, error, true)->GetPlayerController(), nullptr)
      << "without a world a player gets no controller";
}

class UTestAsyncAction : public UBlueprintAsyncActionBase {
  KELVO_CLASS(UTestAsyncAction, UBlueprintAsyncActionBase)
 public:
  // Creates and registers the action but does not activate it; that is left to the caller. The
  // context may be null, in which case the action stays unregistered.
  static UTestAsyncAction* StartTest(UObject* WorldContextObject) {
    UTestAsyncAction* action = NewObject<UTestAsyncAction>();
    action->RegisterWithGameInstance(WorldContextObject);
    return action;
  }
  void Activate() override { bActivated = true; }
  // Reads the link that RegisterWithGameInstance sets in the base class.
  bool IsRegistered() const { return RegisteredWithGameInstance.IsValid(); }
  bool bActivated = false;
};
KELVO_IMPLEMENT_CLASS(UTestAsyncAction, "TestAsyncAction", "/Script/FrameworkTests")

TEST_F(GameInstanceTest, AsyncActionsLiveWithTheGameInstanceUntilReadyToDestroy) {
  UWorld* world = MakeWorld(/*bBeginPlay=*/true);
  // Needed for the subsystem case below, which would otherwise pass a null context.
  GameInstance->Init();
  AActor* inWorld = world->SpawnActor<AActor>();
  struct FCase {
    const char* Name;
    UObject* Context;
    bool bRegisters;
  };
  // The first three contexts lead to the game instance: through the actor's world, through the
  // subsystem's outer, and directly. The last has the transient package as its outer, so no world
  // can be reached from it.
  const FCase cases[] = {
      {"actor in the world", inWorld, true},
      {"subsystem", GameInstance->GetSubsystem<UFirstTestSubsystem>(), true},
      {"game instance", GameInstance, true},
      {"no context", nullptr, false},
      {"object outside any world", NewObject<UTestAsyncAction>(), false},
  };
  for (const FCase& c : cases) {
    SCOPED_TRACE(c.Name);
    UTestAsyncAction* action = UTestAsyncAction::StartTest(c.Context);
    // The outer is the same with or without registration, so it is the game instance's reference
    // that ties a registered action to it.
    EXPECT_EQ(action->GetOuter(), GetTransientPackage());
    EXPECT_EQ(action->IsRegistered(), c.bRegisters);
    EXPECT_EQ(GameInstance->IsReferencedObject(action), c.bRegisters);
    action->Activate();
    EXPECT_TRUE(action->bActivated);
    // After SetReadyToDestroy the raw pointer serves only as a value to look up, and the weak one
    // shows that the object is gone, registered or not.
    const TWeakObjectPtr<UTestAsyncAction> weak(action);
    action->SetReadyToDestroy();
    EXPECT_FALSE(GameInstance->IsReferencedObject(action));
    EXPECT_FALSE(weak.IsValid());
  }

  // Never marked ready, so Shutdown is what has to release it.
  UTestAsyncAction* pending = UTestAsyncAction::StartTest(inWorld);
  const TWeakObjectPtr<UTestAsyncAction> weakPending(pending);
  GameInstance->Shutdown();
  EXPECT_FALSE(weakPending.IsValid()) << "a game instance that shuts down lets go of its actions";
}

}  // namespace
