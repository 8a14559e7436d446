/*
 * Runs a world through its life with actors that note their BeginPlay and EndPlay, and checks
 * spawning, destruction, ticking, player lookups and cinematic mode. Each test gets a new world
 * from the fixture, which marks it as garbage and collects it at the end. Tests of call order
 * compare the collected notes with an exact list, while the others read the state of the actors
 * directly.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/framework/GameMode.h"
#include "engine/framework/GameplayStatics.h"
#include "engine/framework/PlayerController.h"
#include "engine/framework/World.h"
#include "engine/framework/tests/FrameworkTestLog.h"

namespace {

// Can tick, counts its ticks, and notes the start and end of play under its own name, so that the
// notes show which actor was called and when.
class ATestActor : public AActor {
  KELVO_CLASS(ATestActor, AActor)
 public:
  ATestActor() { PrimaryActorTick.bCanEverTick = true; }
  int Ticks = 0;
  // Spawned by this actor during its first tick, when set.
  UClass* SpawnOnTick = nullptr;
  // Doubles as the guard in Tick: once it is set, no further actor is spawned.
  AActor* Spawned = nullptr;

  void BeginPlay() override { Note("BeginPlay"); }
  void EndPlay(EEndPlayReason reason) override {
    Note(reason == EEndPlayReason::Destroyed ? "EndPlay(Destroyed)" : "EndPlay(Quit)");
  }
  // Spawning from inside Tick adds to the world's actors while the world is ticking them, which is
  // the case the tick test is after.
  void Tick(float) override {
    ++Ticks;
    if (SpawnOnTick && !Spawned) Spawned = GetWorld()->SpawnActorOfClass(SpawnOnTick);
  }
  void Note(const char* what) { kelvo::framework_tests::Note(GetName() + "." + what); }
};
KELVO_IMPLEMENT_CLASS(ATestActor, "TestActor", "/Script/FrameworkTests")

class ANeverTicks : public ATestActor {
  KELVO_CLASS(ANeverTicks, ATestActor)
 public:
  // Runs after the base constructor, which set the flag to true, so this value is the one that
  // stays.
  ANeverTicks() { PrimaryActorTick.bCanEverTick = false; }
};
KELVO_IMPLEMENT_CLASS(ANeverTicks, "NeverTicks", "/Script/FrameworkTests")

struct WorldTest : ::testing::Test {
  kelvo::framework_tests::FScopedNotes Notes;
  UWorld* World = nullptr;

  void SetUp() override { World = NewObject<UWorld>(nullptr, FName("TestWorld")); }
  void TearDown() override {
    World->MarkAsGarbage();
    CollectGarbage();
  }
  // With a null class, SpawnActor falls back to ATestActor.
  ATestActor* Spawn(const char* name, UClass* cls = nullptr) { return World->SpawnActor<ATestActor>(cls, FName(name)); }
};

TEST_F(WorldTest, SpawnBeginPlayAndEndPlayOrder) {
  ATestActor* early = Spawn("Early");
  ASSERT_NE(early, nullptr);
  EXPECT_EQ(early->GetWorld(), World);
  EXPECT_FALSE(early->HasActorBegunPlay()) << "nothing begins before the world does";

  World->BeginPlay();
  // The repeated call must do nothing: the notes below hold "Early.BeginPlay" once.
  World->BeginPlay();
  ATestActor* late = Spawn("Late");
  EXPECT_TRUE(late->HasActorBegunPlay()) << "a spawn after play has begun begins at once";
  EXPECT_EQ(World->GetActors(), (std::vector<AActor*>{early, late}));

  // Play ends in the reverse of spawn order, Late before Early.
  World->EndPlay(EEndPlayReason::Quit);
  EXPECT_EQ(Notes.Take(),
            (std::vector<FString>{"Early.BeginPlay", "Late.BeginPlay", "Late.EndPlay(Quit)", "Early.EndPlay(Quit)"}));
}

TEST_F(WorldTest, SpawnRefusals) {
  EXPECT_NE(Spawn("Taken"), nullptr);
  // Differs from the first name only in case, which still counts as the same name.
  EXPECT_EQ(Spawn("taken"), nullptr) << "a name already in the world";
  // The class is a real actor class but does not derive from the requested type, so the spawn
  // fails and adds nothing to the world.
  EXPECT_EQ(World->SpawnActor<ATestActor>(APlayerController::StaticClass()), nullptr) << "not a TestActor";
  EXPECT_EQ(World->SpawnActorOfClass(UWorld::StaticClass()), nullptr) << "not an actor";
  EXPECT_EQ(World->GetActors().size(), 1u);
}

TEST_F(WorldTest, DestroyEndsPlayOnceAndLeavesTheWorld) {
  World->BeginPlay();
  ATestActor* doomed = Spawn("Doomed");
  ATestActor* stays = Spawn("Stays");
  // A weak pointer lets the test see that the actor became garbage without keeping it alive.
  const TWeakObjectPtr<ATestActor> weakDoomed(doomed);

  EXPECT_TRUE(doomed->Destroy());
  // Both ways of destroying it again must fail without a second EndPlay; the notes below hold one
  // "Doomed.EndPlay(Destroyed)", and the world's own EndPlay does not add another.
  EXPECT_FALSE(doomed->Destroy());
  EXPECT_FALSE(World->DestroyActor(doomed));
  EXPECT_FALSE(weakDoomed.IsValid()) << "a destroyed actor is garbage";
  EXPECT_EQ(World->GetActors(), (std::vector<AActor*>{stays}));
  World->EndPlay(EEndPlayReason::Quit);
  EXPECT_EQ(Notes.Take(), (std::vector<FString>{"Doomed.BeginPlay", "Stays.BeginPlay", "Doomed.EndPlay(Destroyed)",
                                                "Stays.EndPlay(Quit)"}));

  UWorld* other = NewObject<UWorld>();
  EXPECT_FALSE(other->DestroyActor(stays)) << "only the actor's own world destroys it";
  other->MarkAsGarbage();
}

TEST_F(WorldTest, TickReachesActorsThatCanTickAndHaveBegunPlay) {
  ATestActor* ticker = Spawn("Ticker");
  ATestActor* disabled = Spawn("Disabled");
  ATestActor* never = Spawn("Never", ANeverTicks::StaticClass());
  // Disabled turns its tick off on the instance, while Never has it ruled out by its class;
  // neither may be ticked.
  disabled->SetActorTickEnabled(false);
  ticker->SpawnOnTick = ATestActor::StaticClass();

  World->Tick(0.5f);
  EXPECT_EQ(ticker->Ticks, 0) << "no ticks before play";
  World->BeginPlay();
  World->Tick(0.5f);
  ASSERT_NE(ticker->Spawned, nullptr);
  // The cast is valid because SpawnOnTick was set to ATestActor's own class.
  auto* spawned = static_cast<ATestActor*>(ticker->Spawned);
  EXPECT_EQ(spawned->Ticks, 0) << "an actor spawned during a tick waits for the next";
  World->Tick(0.25f);

  // Ticker ran in both ticks after BeginPlay. The actor it spawned in the first of them ran only
  // in the second.
  EXPECT_EQ(ticker->Ticks, 2);
  EXPECT_EQ(spawned->Ticks, 1);
  EXPECT_EQ(disabled->Ticks, 0);
  EXPECT_EQ(never->Ticks, 0);
  EXPECT_FALSE(never->IsActorTickEnabled());
  // The tick before play counts towards the time although no actor saw it: 0.5 + 0.5 + 0.25 =
  // 1.25.
  EXPECT_DOUBLE_EQ(World->GetTimeSeconds(), 1.25);
  EXPECT_FLOAT_EQ(World->GetDeltaSeconds(), 0.25f);
}

TEST_F(WorldTest, PlayerControllerStateAndLookups) {
  AGameModeBase* mode = World->SpawnActor<AGameModeBase>();
  World->SetGameMode(mode);
  // Spawning the state also links it both ways: the world returns it and it knows its game mode.
  AGameStateBase* state = mode->SpawnGameState();
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(World->GetGameState(), state);
  EXPECT_EQ(state->GetAuthorityGameMode(), mode);

  APlayerController* first = World->SpawnActor<APlayerController>();
  APlayerController* second = World->SpawnActor<APlayerController>();
  APawn* pawn = World->SpawnActor<APawn>();
  first->Possess(pawn);
  EXPECT_EQ(pawn->GetController(), first);
  // Taking over a pawn has to clear the former controller's side as well, or two controllers would
  // refer to the same pawn.
  second->Possess(pawn);
  EXPECT_EQ(first->GetPawn(), nullptr) << "a pawn has one controller";
  EXPECT_EQ(pawn->GetController(), second);

  EXPECT_EQ(World->GetFirstPlayerController(), first);
  // Player indices follow spawn order, so 1 is the second controller. An index past the end, a
  // negative one or a null context object gives null.
  EXPECT_EQ(UGameplayStatics::GetPlayerController(pawn, 1), second);
  EXPECT_EQ(UGameplayStatics::GetPlayerController(pawn, 2), nullptr);
  EXPECT_EQ(UGameplayStatics::GetPlayerController(pawn, -1), nullptr);
  EXPECT_EQ(UGameplayStatics::GetPlayerController(nullptr, 0), nullptr);
  EXPECT_EQ(UGameplayStatics::GetPlayerPawn(World, 1), pawn);
  EXPECT_EQ(UGameplayStatics::GetGameMode(first), mode);
  EXPECT_EQ(UGameplayStatics::GetGameState(first), state);
  EXPECT_EQ(UGameplayStatics::GetGameInstance(first), nullptr);

  EXPECT_FALSE(first->GetInputMode().has_value()) << "the engine's default until set";
  first->SetInputMode(FInputModeUIOnly().SetLockMouseToViewportBehavior(EMouseLockMode::DoNotLock));
  ASSERT_TRUE(first->GetInputMode().has_value());
  // The mode is an optional holding a variant: the star unwraps the optional, and get_if then
  // returns null unless the UI-only alternative is held.
  const auto* ui = std::get_if<FInputModeUIOnly>(&*first->GetInputMode());
  ASSERT_NE(ui, nullptr);
  EXPECT_EQ(ui->MouseLockMode, EMouseLockMode::DoNotLock);
  // A fresh object still has the default, so the setter above changed only its own object.
  EXPECT_EQ(FInputModeUIOnly().MouseLockMode, EMouseLockMode::LockInFullscreen);
  first->SetInputMode(FInputModeGameAndUI().SetHideCursorDuringCapture(false));
  EXPECT_FALSE(std::get<FInputModeGameAndUI>(*first->GetInputMode()).bHideCursorDuringCapture);
}

TEST_F(WorldTest, CinematicModeHidesThePawnAndIgnoresInput) {
  APlayerController* pc = World->SpawnActor<APlayerController>();
  APawn* pawn = World->SpawnActor<APawn>();
  pc->Possess(pawn);

  // The first row of fields holds the arguments in call order, the second the state expected after
  // the call.
  struct FStep {
    bool bCinematic, bHidePlayer, bAffectsHUD, bMove, bTurn;
    bool bPawnHidden, bMoveIgnored, bLookIgnored, bShowHUD;
  };
  // The steps share one controller, so each builds on the last. Step 3 releases look input that
  // was never ignored, and step 4 then shows that one request is still enough to ignore it.
  const FStep steps[] = {
      {true, true, true, true, false, true, true, false, false},
      {true, true, true, true, false, true, true, false, false},  // again: input is not ignored twice
      {false, true, true, true, true, false, false, false, true},
      {true, false, false, false, true, false, false, true, true},
      {false, false, false, false, true, false, false, false, true},
  };
  for (const FStep& s : steps) {
    pc->SetCinematicMode(s.bCinematic, s.bHidePlayer, s.bAffectsHUD, s.bMove, s.bTurn);
    EXPECT_EQ(pc->IsInCinematicMode(), s.bCinematic);
    // The controller's flag needs both arguments: leaving cinematic mode clears it even when
    // bHidePlayer is true, as in step 3.
    EXPECT_EQ(pc->bHidePawnInCinematicMode, s.bCinematic && s.bHidePlayer);
    EXPECT_EQ(pawn->IsHidden(), s.bPawnHidden);
    EXPECT_EQ(pc->IsMoveInputIgnored(), s.bMoveIgnored);
    EXPECT_EQ(pc->IsLookInputIgnored(), s.bLookIgnored);
    EXPECT_EQ(pc->bShowHUD, s.bShowHUD);
  }
}

}  // namespace
