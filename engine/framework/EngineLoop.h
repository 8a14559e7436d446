#pragma once
// FEngineLoop: starts the engine headless, ticks it with a fixed step and
// takes it down again.
//
//   FEngineLoop loop;
//   loop.PreInit(argc, argv);
//   if (loop.Init(config)) exitCode = loop.Run();
//   loop.Exit();

#include <cstddef>
#include <vector>

#include "engine/core/Name.h"
#include "engine/core/String.h"
#include "engine/core/Types.h"

class UClass;
class UGameEngine;
class UGameInstance;
class UWorld;

struct FEngineLoopConfig {
  // Each null means the engine's base class.
  UClass* GameInstanceClass = nullptr;        // a UGameInstance
  UClass* GameModeClass = nullptr;            // an AGameModeBase
  UClass* GameViewportClientClass = nullptr;  // a UGameViewportClient
  // Loaded in this order before anything else is made.
  std::vector<FName> Modules;
  FString MapName = "Default";
  FString Options;
  double FixedDeltaSeconds = 1.0 / 60.0;
  // Sleep so that frames follow the wall clock; off, the loop runs flat out.
  bool bRealTimePacing = false;
};

class FEngineLoop {
 public:
  FEngineLoop() = default;
  FEngineLoop(const FEngineLoop&) = delete;
  FEngineLoop& operator=(const FEngineLoop&) = delete;
  // Exits when Init ran and Exit did not.
  ~FEngineLoop();

  // Makes argv[1..] the process command line.
  void PreInit(int argc, char** argv);
  void PreInit(const FString& commandLine);

  // In order: loads the modules; makes the engine and the game instance (whose
  // subsystems initialise) and the viewport client; makes the world; spawns the
  // game mode and calls InitGame, then spawns the game state; adds local
  // player 0 with its player controller (which receives its player); begins
  // play. False, with OutError, when a step fails; call Exit either way.
  bool Init(const FEngineLoopConfig& config, FString* OutError = nullptr);

  // One frame: the world ticks, then the viewport client, then the tasks
  // posted to the game thread run, then garbage is collected.
  void Tick();
  // Ticks until exit is requested, or until maxFrames frames when it is not 0.
  // Returns the exit code (0 when the frames ran out first).
  int32 Run(uint64 maxFrames = 0);

  // Ends play of the world's actors, shuts the game instance down (its
  // subsystems deinitialise), shuts the modules down and frees every object.
  // Returns the engine's exit code as shutdown left it (0 when none was asked).
  int32 Exit();

  UGameEngine* GetEngine() const;
  UGameInstance* GetGameInstance() const;
  UWorld* GetWorld() const;
  uint64 GetFrameCount() const noexcept { return FrameCount; }
  // Tasks the last Tick ran from the game-thread queue (replies, finished
  // jobs, answered dialogs): a window redraws after them.
  std::size_t GetTasksRunLastTick() const noexcept { return TasksRunLastTick; }
  // Whoever drives the ticks and paces them itself (a window) turns this off.
  void SetRealTimePacing(bool bInRealTimePacing) noexcept { Config.bRealTimePacing = bInRealTimePacing; }
  bool IsInitialized() const noexcept { return bInitialized; }

 private:
  bool Fail(const FString& error, FString* OutError);

  FEngineLoopConfig Config;
  bool bInitialized = false;
  uint64 FrameCount = 0;
  std::size_t TasksRunLastTick = 0;
  double NextFrameTime = 0;
};
