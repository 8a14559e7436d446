/*
 * Builds the engine's objects in dependency order, advances them one frame at a time and takes
 * them down again. Init links engine, game instance, viewport client and world, and the getters
 * here follow those links on every call instead of caching pointers. Run repeats Tick until the
 * engine records an exit request or the frame budget ends. Exit is needed after a failed Init as
 * well, and the destructor calls it if nobody did.
 */
#include "engine/framework/EngineLoop.h"

#include <chrono>

#include "engine/core/App.h"
#include "engine/core/CommandLine.h"
#include "engine/core/Log.h"
#include "engine/core/PlatformTime.h"
#include "engine/framework/CoreDelegates.h"
#include "engine/framework/CustomTimeStep.h"
#include "engine/framework/Engine.h"
#include "engine/framework/GameInstance.h"
#include "engine/framework/FullSpeedTicks.h"
#include "engine/framework/GameMode.h"
#include "engine/framework/GameThreadQueue.h"
#include "engine/framework/GameViewportClient.h"
#include "engine/framework/Module.h"
#include "engine/framework/World.h"

FEngineLoop::~FEngineLoop() {
  if (bInitialized) Exit();
}

void FEngineLoop::PreInit(int argc, char** argv) { FCommandLine::Set(FCommandLine::BuildFromArgV(argc, argv)); }

void FEngineLoop::PreInit(const FString& commandLine) { FCommandLine::Set(commandLine); }

bool FEngineLoop::Fail(const FString& error, FString* OutError) {
  KELVO_LOG(LogInit, Error, "%s", error.c_str());
  if (OutError) *OutError = error;
  return false;
}

bool FEngineLoop::Init(const FEngineLoopConfig& config, FString* OutError) {
  if (bInitialized) return Fail("The engine loop is already initialised", OutError);
  // Set before the first step that can fail: Exit does nothing while this is false, so a start
  // that breaks off halfway can still be taken down.
  bInitialized = true;
  Config = config;
  FrameCount = 0;
  // Written as a negation so that NaN falls back to the default along with zero and negative
  // values.
  if (!(Config.FixedDeltaSeconds > 0)) Config.FixedDeltaSeconds = 1.0 / 60.0;

  for (const FName& module : Config.Modules)
    if (!FModuleManager::Get().LoadModule(module)) return Fail("Unable to load module " + module.ToString(), OutError);

  UGameEngine* engine = NewObject<UGameEngine>(nullptr, FName("GameEngine"));
  // Published before the subsystems initialise, so they can already reach the engine through
  // GEngine().
  SetGEngine(engine);
  engine->InitializeSubsystems();

  UClass* gameInstanceClass = Config.GameInstanceClass ? Config.GameInstanceClass : UGameInstance::StaticClass();
  UGameInstance* gameInstance = NewObject<UGameInstance>(engine, gameInstanceClass);
  if (!gameInstance) return Fail("Unable to make the game instance " + gameInstanceClass->GetName(), OutError);
  engine->GameInstance = gameInstance;
  gameInstance->Init();

  UClass* viewportClass =
      Config.GameViewportClientClass ? Config.GameViewportClientClass : UGameViewportClient::StaticClass();
  UGameViewportClient* viewport = NewObject<UGameViewportClient>(engine, viewportClass);
  if (!viewport) return Fail("Unable to make the viewport client " + viewportClass->GetName(), OutError);
  viewport->Init(gameInstance);
  engine->GameViewport = viewport;
  // Has to precede CreateLocalPlayer, which reads the player limit from the viewport client and
  // notifies it of the new player.
  gameInstance->SetGameViewportClient(viewport);

  UWorld* world = NewObject<UWorld>(nullptr, FName(Config.MapName.empty() ? FString("Default") : Config.MapName));
  world->SetGameInstance(gameInstance);
  gameInstance->SetWorld(world);

  UClass* gameModeClass = Config.GameModeClass ? Config.GameModeClass : AGameModeBase::StaticClass();
  AGameModeBase* gameMode = world->SpawnActor<AGameModeBase>(gameModeClass);
  if (!gameMode) return Fail("Unable to spawn the game mode " + gameModeClass->GetName(), OutError);
  world->SetGameMode(gameMode);
  FString error;
  gameMode->InitGame(Config.MapName, Config.Options, error);
  if (!error.empty()) return Fail("InitGame failed: " + error, OutError);
  if (!gameMode->SpawnGameState()) return Fail("Unable to spawn the game state", OutError);

  if (!gameInstance->CreateLocalPlayer(0, error, true))
    return Fail("Unable to create local player 0: " + error, OutError);

  world->BeginPlay();
  NextFrameTime = FPlatformTime::Seconds();
  return true;
}

void FEngineLoop::Tick() {
  if (!bInitialized) return;
  FCoreDelegates::OnBeginFrame.Broadcast();
  FApp::UpdateLastTime();
  // An installed custom time step may set the clock itself; then the loop
  // neither steps it nor waits for the wall clock.
  UGameEngine* const steppingEngine = GetEngine();
  UEngineCustomTimeStep* const customStep = steppingEngine ? steppingEngine->GetCustomTimeStep() : nullptr;
  const bool bCustomClock = customStep && !customStep->UpdateTimeStep(steppingEngine);
  if (!bCustomClock) {
    const bool bFixedStep = FApp::UseFixedTimeStep() && FApp::GetFixedDeltaTime() > 0;
    // The delta is a set step, not measured time: a slow frame does not make the world take a
    // bigger one. A positive fixed step in FApp outranks the configured one.
    FApp::SetDeltaTime(bFixedStep ? FApp::GetFixedDeltaTime() : Config.FixedDeltaSeconds);
    FApp::SetCurrentTime(FApp::GetLastTime() + FApp::GetDeltaTime());
  }
  const float delta = static_cast<float>(FApp::GetDeltaTime());
  if (UWorld* world = GetWorld()) world->Tick(delta);
  if (UGameEngine* engine = GetEngine(); engine && IsValid(engine->GameViewport)) engine->GameViewport->Tick(delta);
  // Tasks run after the world has ticked, so the world sees their effects in the next frame.
  // Garbage is collected last, once the ticks and tasks have returned.
  TasksRunLastTick = FGameThreadQueue::Get().Drain();
  CollectGarbage();
  ++FrameCount;

  // Paced: the loop sleeps until the next frame is due, waking early for tasks
  // posted to the game thread; while something wants full speed (a render),
  // frames follow one another at once.
  if (!Config.bRealTimePacing || bCustomClock) return;
  const double now = FPlatformTime::Seconds();
  if (const UGameEngine* engine = GetEngine(); FFullSpeedTicks::IsWanted() || (engine && engine->IsExitRequested())) {
    // Restarts the schedule here, so the first paced frame afterwards is due one step from now.
    NextFrameTime = now;
    return;
  }
  // Counts from the previous due time, not from now, so the frame's own work does not stretch the
  // period. With a step of 0.02 and a due time of 5.00, a frame done at 5.013 sleeps 0.007 until
  // 5.02. One done at 5.05 has missed 5.02, so the schedule moves to 5.05 and the next frame
  // starts at once.
  NextFrameTime += Config.FixedDeltaSeconds;
  if (NextFrameTime <= now) {
    NextFrameTime = now;  // too far behind: do not race to catch up
    return;
  }
  // Asleep until the next frame is due, or earlier when a task (an HTTP reply,
  // a finished import) is posted to the game thread.
  const auto wait = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(NextFrameTime - now));
  // The remaining time is added to a steady_clock reading because the wait takes a deadline on
  // that clock. A task posted during the drain above is already waiting and ends the sleep
  // immediately.
  FGameThreadQueue::Get().WaitForTasksUntil(std::chrono::steady_clock::now() + wait);
}

int32 FEngineLoop::Run(uint64 maxFrames) {
  for (uint64 frames = 0;; ++frames) {
    const UGameEngine* engine = GetEngine();
    if (!engine) return 1;
    if (engine->IsExitRequested()) return engine->GetExitCode();
    // Tested after the exit request, so a quit made in the last permitted frame still returns its
    // own code instead of 0.
    if (maxFrames != 0 && frames >= maxFrames) return 0;
    Tick();
  }
}

int32 FEngineLoop::Exit() {
  if (!bInitialized) return 0;
  FCoreDelegates::OnPreExit.Broadcast();
  // Play ends first, while the game instance, the subsystems and the modules are still up for the
  // actors to use.
  if (UWorld* world = GetWorld()) world->EndPlay(EEndPlayReason::Quit);
  if (UGameInstance* gameInstance = GetGameInstance()) gameInstance->Shutdown();
  if (UGameEngine* engine = GetEngine()) engine->DeinitializeSubsystems();
  FModuleManager::Get().ShutdownAll();
  // What went down with the world (a render cut short by the quit) may have failed the run.
  const UGameEngine* engine = GetEngine();
  const int32 exitCode = engine && engine->IsExitRequested() ? engine->GetExitCode() : 0;
  SetGEngine(nullptr);
  FUObjectArray::Get().DestroyAll();
  // Tasks still waiting are dropped unrun, since the objects they would work on have just been
  // destroyed.
  FGameThreadQueue::Get().Discard();
  // Cleared last: GetEngine, and with it GetWorld and GetGameInstance, returns null from here on.
  bInitialized = false;
  return exitCode;
}

UGameEngine* FEngineLoop::GetEngine() const { return bInitialized ? GEngine() : nullptr; }

UGameInstance* FEngineLoop::GetGameInstance() const {
  const UGameEngine* engine = GetEngine();
  return engine ? engine->GetGameInstance() : nullptr;
}

UWorld* FEngineLoop::GetWorld() const {
  const UGameEngine* engine = GetEngine();
  return engine ? engine->GetWorld() : nullptr;
}
