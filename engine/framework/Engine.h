#pragma once
// UGameEngine: the running engine. It holds the game instance and the game
// viewport, runs console commands and carries the request to exit.

#include "engine/core/String.h"
#include "engine/core/Types.h"
#include "engine/framework/Subsystem.h"
#include "engine/object/WeakObjectPtr.h"

class UEngineCustomTimeStep;
class UGameInstance;
class UGameViewportClient;

class UGameEngine : public UObject {
  KELVO_CLASS(UGameEngine, UObject)

 public:
  // "quit" and "exit" (ignoring case and surrounding blanks) request exit with
  // code 0; anything else goes to the console manager. Returns whether the
  // command was understood; Output, when given, receives what it printed.
  virtual bool Exec(UWorld* InWorld, const FString& Command, FString* Output = nullptr);

  // The first request's code holds, except that a later failure replaces a 0.
  void RequestExit(int32 exitCode);
  bool IsExitRequested() const noexcept { return bExitRequested; }
  int32 GetExitCode() const noexcept { return ExitCode; }

  // GameInstance while it lives.
  UGameInstance* GetGameInstance() const;
  // The game instance's world.
  UWorld* GetWorld() const override;
  UWorld* GetWorldFromContextObject(const UObject* WorldContextObject) const;

  // Engine subsystems: every registered UEngineSubsystem that can be made.
  // The engine loop initialises them right after making the engine and ends
  // them after the game instance; a test that makes an engine itself calls these.
  void InitializeSubsystems() { EngineSubsystems.Initialize(this, UEngineSubsystem::StaticClass()); }
  void DeinitializeSubsystems() { EngineSubsystems.Deinitialize(); }
  template <class T>
  T* GetEngineSubsystem() const {
    return static_cast<T*>(EngineSubsystems.GetSubsystem(T::StaticClass()));
  }

  // The game viewport client when World is the game instance's world.
  UGameViewportClient* GetGameViewportForWorld(const UWorld* World) const;

  // Installs the time step that moves the game clock each frame (null: the
  // engine loop's own). The previous one is shut down; one that refuses to
  // initialise is not installed. The engine does not own it: it is forgotten
  // when its owner destroys it.
  bool SetCustomTimeStep(UEngineCustomTimeStep* InCustomTimeStep);
  UEngineCustomTimeStep* GetCustomTimeStep() const;

  // Set by the engine loop; they live as long as the engine.
  UGameInstance* GameInstance = nullptr;
  UGameViewportClient* GameViewport = nullptr;

 private:
  FSubsystemCollectionBase EngineSubsystems;
  TWeakObjectPtr<UEngineCustomTimeStep> CustomTimeStep;
  bool bExitRequested = false;
  int32 ExitCode = 0;
};

// The running engine; null before the engine loop has made one and after it
// has exited.
UGameEngine* GEngine();
// Makes `engine` the running engine (the engine loop does; tests may).
void SetGEngine(UGameEngine* engine);
