/*
 * Runs the whole engine loop, from Init through Tick or Run to Exit, with a test module, game
 * mode, game state and player controller that note each callback. Tests compare the notes with the
 * expected order, or spawn small actors that ask for an exit at a chosen moment. Engine, modules
 * and command line are reached through globals, so each start has to be matched by an Exit before
 * the next one. Exit must also work after an Init that failed half way.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine/core/CommandLine.h"
#include "engine/core/ConsoleManager.h"
#include "engine/framework/Engine.h"
#include "engine/framework/EngineLoop.h"
#include "engine/framework/GameInstance.h"
#include "engine/framework/GameMode.h"
#include "engine/framework/GameThreadQueue.h"
#include "engine/framework/GameViewportClient.h"
#include "engine/framework/GameplayStatics.h"
#include "engine/framework/Module.h"
#include "engine/framework/PlayerController.h"
#include "engine/framework/World.h"
#include "engine/framework/tests/FrameworkTestLog.h"

namespace {

using kelvo::framework_tests::Note;

class FLoopTestModule : public IModuleInterface {
 public:
  // The note differs if an engine already exists. The start-up test expects the plain form, so
  // modules have to start before the engine is created.
  void StartupModule() override { Note(GEngine() ? "Module.Startup(engine)" : "Module.Startup"); }
  void ShutdownModule() override { Note("Module.Shutdown"); }
};

class ALoopTestPlayerController : public APlayerController {
  KELVO_CLASS(ALoopTestPlayerController, APlayerController)
 public:
  void ReceivedPlayer() override { Note("PC.ReceivedPlayer"); }
  void BeginPlay() override { Note("PC.BeginPlay"); }
  void EndPlay(EEndPlayReason reason) override {
    Note("PC.EndPlay");
    Super::EndPlay(reason);
  }
};
KELVO_IMPLEMENT_CLASS(ALoopTestPlayerController, "LoopTestPlayerController", "/Script/FrameworkTests")

class ALoopTestGameState : public AGameStateBase {
  KELVO_CLASS(ALoopTestGameState, AGameStateBase)
 public:
  void BeginPlay() override { Note("State.BeginPlay"); }
  void EndPlay(EEndPlayReason) override { Note("State.EndPlay"); }
};
KELVO_IMPLEMENT_CLASS(ALoopTestGameState, "LoopTestGameState", "/Script/FrameworkTests")

class ALoopTestGameMode : public AGameModeBase {
  KELVO_CLASS(ALoopTestGameMode, AGameModeBase)
 public:
  // The mode names the controller and state classes here, so that the loop's own start-up spawns
  // the ones that write notes.
  ALoopTestGameMode() {
    PlayerControllerClass = ALoopTestPlayerController::StaticClass();
    GameStateClass = ALoopTestGameState::StaticClass();
  }
  void InitGame(const FString& MapName, const FString& Options, FString& ErrorMessage) override {
    Super::InitGame(MapName, Options, ErrorMessage);
    const UGameInstance* gameInstance = GetWorld() ? GetWorld()->GetGameInstance() : nullptr;
    const bool bSeesSubsystems = gameInstance && !gameInstance->GetSubsystemArray<UGameInstanceSubsystem>().empty();
    Note("Mode.InitGame(" + MapName + (bSeesSubsystems ? ", game instance with subsystems)" : ")"));
    // A non-empty message makes Init fail with this text; an empty one lets start-up go on.
    ErrorMessage = FailWith;
  }
  void InitGameState() override { Note(GetGameState() ? "Mode.InitGameState(state)" : "Mode.InitGameState"); }
  void BeginPlay() override { Note("Mode.BeginPlay"); }
  void EndPlay(EEndPlayReason) override { Note("Mode.EndPlay"); }
  // Static because the loop creates the mode inside Init, so a test has no instance to set this on
  // beforehand. It outlasts a test, so teardown clears it.
  static inline FString FailWith;
};
KELVO_IMPLEMENT_CLASS(ALoopTestGameMode, "LoopTestGameMode", "/Script/FrameworkTests")

// Runs a console command through player controller 0 on the given tick.
class ACommandOnTick : public AActor {
  KELVO_CLASS(ACommandOnTick, AActor)
 public:
  ACommandOnTick() { PrimaryActorTick.bCanEverTick = true; }
  void Tick(float) override {
    // The counter is raised before the comparison, so OnTick counts from 1, and the default of 0
    // does not match on the first ticks.
    if (++Ticks == OnTick) UGameplayStatics::GetPlayerController(this, 0)->ConsoleCommand(Command);
  }
  FString Command;
  int OnTick = 0;
  int Ticks = 0;
};
KELVO_IMPLEMENT_CLASS(ACommandOnTick, "CommandOnTick", "/Script/FrameworkTests")

// Asks for an exit code as the world goes down, as a job cut short by a quit does.
class AExitOnEndPlay : public AActor {
  KELVO_CLASS(AExitOnEndPlay, AActor)
 public:
  void EndPlay(EEndPlayReason reason) override {
    // The request is made while the world is being torn down, after Run has returned, so its code
    // can only show in what Exit returns.
    if (GEngine()) GEngine()->RequestExit(Code);
    Super::EndPlay(reason);
  }
  int32 Code = 0;
};
KELVO_IMPLEMENT_CLASS(AExitOnEndPlay, "ExitOnEndPlay", "/Script/FrameworkTests")

FEngineLoopConfig TestConfig() {
  // The module is registered before the configuration names it, as Init looks it up by name. The
  // factory builds a new instance each time it is called.
  FModuleManager::Get().RegisterModule("LoopTest", [] { return std::make_unique<FLoopTestModule>(); });
  FEngineLoopConfig config;
  config.GameModeClass = ALoopTestGameMode::StaticClass();
  config.Modules = {"LoopTest"};
  return config;
}

// Keeps what this file's classes note, and the first subsystem of
// GameInstanceTests.cpp, whose classes live in the same test program.
std::vector<FString> Relevant(const std::vector<FString>& notes) {
  // Filtering keeps the notes in their order, so the lists still show the sequence of calls.
  std::vector<FString> out;
  for (const FString& n : notes)
    for (const char* prefix : {"Module.", "Mode.", "State.", "PC.", "First."})
      if (n.starts_with(prefix)) out.push_back(n);
  return out;
}

struct EngineLoopTest : ::testing::Test {
  // Declared before Loop, so it is destroyed after it, and the notes object is still there while
  // the loop is being destroyed.
  kelvo::framework_tests::FScopedNotes Notes;
  FEngineLoop Loop;
  void TearDown() override {
    // Exit runs after tests that have already shut down as well; with nothing left running it
    // simply returns 0.
    Loop.Exit();
    ALoopTestGameMode::FailWith.clear();
  }
};

TEST_F(EngineLoopTest, StartUpAndShutDownOrder) {
  FString error;
  ASSERT_TRUE(Loop.Init(TestConfig(), &error)) << error;
  // Modules come first, then the game instance's subsystems, then the mode. The player is received
  // before any BeginPlay, and play begins with the mode, then the state, then the controller.
  EXPECT_EQ(Relevant(Notes.Take()), (std::vector<FString>{
                                        "Module.Startup",
                                        "First.Initialize",
                                        "Mode.InitGame(Default, game instance with subsystems)",
                                        "Mode.InitGameState(state)",
                                        "PC.ReceivedPlayer",
                                        "Mode.BeginPlay",
                                        "State.BeginPlay",
                                        "PC.BeginPlay",
                                    }));
  UGameEngine* engine = GEngine();
  ASSERT_NE(engine, nullptr);
  UWorld* world = Loop.GetWorld();
  ASSERT_NE(world, nullptr);
  EXPECT_EQ(world->GetGameInstance(), engine->GetGameInstance());
  EXPECT_EQ(engine->GameViewport->GetGameInstance(), engine->GetGameInstance());
  EXPECT_EQ(engine->GetGameInstance()->GetNumLocalPlayers(), 1);
  EXPECT_EQ(engine->GetGameInstance()->GetFirstGamePlayer()->GetPlayerController(), world->GetFirstPlayerController());
  EXPECT_TRUE(world->HasBegunPlay());

  Loop.Exit();
  // Shutdown mirrors start-up: the controller ends play first and the mode last, then the
  // subsystem goes, and the module is unloaded at the very end. Only these notes appear, because
  // the earlier Take emptied the list.
  EXPECT_EQ(Relevant(Notes.Take()), (std::vector<FString>{"PC.EndPlay", "State.EndPlay", "Mode.EndPlay",
                                                          "First.Deinitialize", "Module.Shutdown"}));
  EXPECT_EQ(GEngine(), nullptr);
  EXPECT_FALSE(FModuleManager::Get().IsModuleLoaded("LoopTest"));
  EXPECT_EQ(FUObjectArray::Get().NumObjects(), 1u) << "only the transient package is left";
}

TEST_F(EngineLoopTest, FailedStepsStopInitAndExitStillCleansUp) {
  struct FCase {
    const char* Name;
    FName ExtraModule;
    const char* InitGameError;
    const char* Expected;
  };
  const FCase cases[] = {
      {"unknown module", "NoSuchModule", "", "Unable to load module NoSuchModule"},
      {"InitGame error", NAME_None, "map missing", "InitGame failed: map missing"},
  };
  for (const FCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FEngineLoopConfig config = TestConfig();
    // The unknown module comes after LoopTest in the list, so LoopTest is named before the failing
    // one, and Exit must leave it unloaded.
    if (!c.ExtraModule.IsNone()) config.Modules.push_back(c.ExtraModule);
    ALoopTestGameMode::FailWith = c.InitGameError;
    FString error;
    EXPECT_FALSE(Loop.Init(config, &error));
    EXPECT_EQ(error, c.Expected);
    // Called after the failed Init, and needed before the next row can start the same loop again.
    Loop.Exit();
    EXPECT_EQ(GEngine(), nullptr);
    EXPECT_FALSE(FModuleManager::Get().IsModuleLoaded("LoopTest"));
  }
}

TEST_F(EngineLoopTest, QuitThroughThePlayerControllerEndsRunWithZero) {
  struct FCase {
    const char* Command;
    bool bQuits;
  };
  // Case and surrounding spaces are ignored, but the whole command has to match: "quitter" and
  // "quit now" do not stop the loop.
  const FCase cases[] = {{"quit", true}, {"EXIT", true}, {"  Quit ", true}, {"quitter", false}, {"quit now", false}};
  for (const FCase& c : cases) {
    SCOPED_TRACE(c.Command);
    ASSERT_TRUE(Loop.Init(TestConfig()));
    auto* actor = Loop.GetWorld()->SpawnActor<ACommandOnTick>();
    actor->Command = c.Command;
    actor->OnTick = 3;
    // Run takes a limit of 10 frames. A quit on tick 3 lets that frame finish, so the count is 3;
    // without a quit all 10 are used. The count starts again at 0 with each Init.
    EXPECT_EQ(Loop.Run(10), 0);
    EXPECT_EQ(Loop.GetFrameCount(), c.bQuits ? 3u : 10u);
    EXPECT_EQ(GEngine()->IsExitRequested(), c.bQuits);
    Loop.Exit();
  }

  ASSERT_TRUE(Loop.Init(TestConfig()));
  // Both requests come before the first frame, so Run returns without ticking, and the later code
  // 4 does not replace 3.
  GEngine()->RequestExit(3);
  GEngine()->RequestExit(4);
  EXPECT_EQ(Loop.Run(), 3) << "the first request's code; nothing ticks after it";
  EXPECT_EQ(Loop.GetFrameCount(), 0u);
}

TEST_F(EngineLoopTest, ExitReturnsTheCodeShutdownLeft) {
  struct FCase {
    const char* Name;
    int32 QuitCode;
    int32 EndPlayCode;
    int32 Expected;
  };
  // A code of 0 can still be replaced by a failure during shutdown, but once a non-zero code is
  // set it stays: 0 then 1 gives 1, while 3 then 4 gives 3.
  const FCase cases[] = {
      {"a failure while going down replaces a clean quit", 0, 1, 1},
      {"a failed quit keeps its own code", 3, 4, 3},
      {"a clean shutdown stays clean", 0, 0, 0},
  };
  for (const FCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_TRUE(Loop.Init(TestConfig()));
    Loop.GetWorld()->SpawnActor<AExitOnEndPlay>()->Code = c.EndPlayCode;
    GEngine()->RequestExit(c.QuitCode);
    // Run reports the quit code because the world has not ended play yet; the actor's own request
    // is only made inside Exit below.
    EXPECT_EQ(Loop.Run(), c.QuitCode);
    EXPECT_EQ(Loop.Exit(), c.Expected);
  }
  EXPECT_EQ(Loop.Exit(), 0) << "nothing left to shut down";
}

TEST_F(EngineLoopTest, ConsoleCommandsReachTheConsoleManager) {
  IConsoleVariable* variable =
      IConsoleManager::Get().RegisterConsoleVariable("FrameworkTests.Value", 1, "A value for the framework tests.");
  ASSERT_NE(variable, nullptr);
  ASSERT_TRUE(Loop.Init(TestConfig()));
  APlayerController* pc = UGameplayStatics::GetPlayerController(Loop.GetWorld(), 0);
  ASSERT_NE(pc, nullptr);

  // The name and value go through the controller to the console variable, which changes from 1 to
  // 5, and the answer repeats the new value in quotes.
  const FString answer = pc->ConsoleCommand("FrameworkTests.Value 5", /*bWriteToLog=*/false);
  EXPECT_EQ(variable->GetInt(), 5);
  EXPECT_NE(answer.find("FrameworkTests.Value = \"5\""), FString::npos) << answer;
  // An unknown command comes back in the answer with its arguments, and it does not count as a
  // request to exit.
  EXPECT_EQ(pc->ConsoleCommand("NoSuchCommand 1"), "Command not recognized: NoSuchCommand 1");
  EXPECT_FALSE(GEngine()->IsExitRequested());
}

TEST_F(EngineLoopTest, TaskPostedFromAnotherThreadRunsInsideTick) {
  ASSERT_TRUE(Loop.Init(TestConfig()));
  const std::thread::id gameThread = std::this_thread::get_id();
  std::thread::id ranOn;
  uint64 ranInFrame = 0;
  uint64 followUpFrame = 0;
  std::thread worker([&] {
    // The tasks capture locals by reference, so they must run before this test returns; the ticks
    // below see to that.
    FGameThreadQueue::Get().Post([&] {
      ranOn = std::this_thread::get_id();
      ranInFrame = Loop.GetWorld()->GetFrameNumber();
      FGameThreadQueue::Get().Post([&] { followUpFrame = Loop.GetWorld()->GetFrameNumber(); });
    });
  });
  // Joining first makes sure the task is in the queue before the loop ticks, and that the worker
  // is no longer running when the results are read.
  worker.join();
  EXPECT_EQ(ranInFrame, 0u) << "nothing runs until the loop ticks";

  Loop.Tick();
  EXPECT_EQ(ranOn, gameThread);
  EXPECT_EQ(ranInFrame, 1u) << "after the world's tick of the same frame";
  EXPECT_EQ(followUpFrame, 0u) << "a task posted by a task waits for the next frame";
  // The follow-up was posted while the first task ran, so it is not counted here but in the next
  // frame, which keeps tasks that post tasks from holding up a frame for ever.
  EXPECT_EQ(Loop.GetTasksRunLastTick(), 1u);
  Loop.Tick();
  EXPECT_EQ(followUpFrame, 2u);
  EXPECT_EQ(Loop.GetTasksRunLastTick(), 1u);
  Loop.Tick();
  EXPECT_EQ(Loop.GetTasksRunLastTick(), 0u) << "a frame without tasks";
}

TEST_F(EngineLoopTest, PreInitSetsTheCommandLine) {
  const char* args[] = {"kelvo", "-Settings=my settings.json", "-Cloud"};
  Loop.PreInit(3, const_cast<char**>(args));
  // The program name is dropped, and a value with a space gets quotes around it, so it can still
  // be read as one value from the joined string.
  EXPECT_EQ(FCommandLine::Get(), "-Settings=\"my settings.json\" -Cloud");
  EXPECT_TRUE(FParse::Param(FCommandLine::Get(), "cloud"));
  // FCommandLine is static and outlives this test's loop, so the arguments above are replaced
  // before another test can read them.
  Loop.PreInit(FString());
}

}  // namespace
