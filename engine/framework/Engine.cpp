/*
 * Keeps one process-wide weak reference to the running engine and implements what that engine
 * answers. Console text becomes an exit request or goes to the console manager, whose reply is
 * read back from the log. An exit request is only recorded here; the loop that drives the frames
 * polls it.
 */
#include "engine/framework/Engine.h"

#include "engine/core/ConsoleManager.h"
#include "engine/core/Log.h"
#include "engine/framework/CustomTimeStep.h"
#include "engine/framework/GameInstance.h"
#include "engine/framework/GameViewportClient.h"

KELVO_IMPLEMENT_CLASS(UGameEngine, "GameEngine", "/Script/Engine")
KELVO_IMPLEMENT_CLASS(UEngineCustomTimeStep, "EngineCustomTimeStep", "/Script/Engine")
KELVO_IMPLEMENT_CLASS(UFixedFrameRateCustomTimeStep, "FixedFrameRateCustomTimeStep", "/Script/TimeManagement")

namespace {

TWeakObjectPtr<UGameEngine>& RunningEngine() {
  static TWeakObjectPtr<UGameEngine> engine;
  return engine;
}

bool IsExitCommand(std::string_view command) {
  return kelvo::str::EqualsIgnoreCase(command, "quit") || kelvo::str::EqualsIgnoreCase(command, "exit");
}

}  // namespace

UGameEngine* GEngine() { return RunningEngine().Get(); }

void SetGEngine(UGameEngine* engine) { RunningEngine() = engine; }

bool UGameEngine::Exec(UWorld* InWorld, const FString& Command, FString* Output) {
  (void)InWorld;
  const std::string_view trimmed = kelvo::str::TrimStartAndEnd(Command);
  if (IsExitCommand(trimmed)) {
    RequestExit(0);
    return true;
  }
  // The console answers in the log; the answer is collected for the caller.
  FScopedLogCapture capture;
  const bool bHandled = IConsoleManager::Get().ProcessUserConsoleInput(Command);
  // Logged while the capture is still open, so a caller's Output receives this line too. The view
  // need not end in a null, hence the explicit length.
  if (!bHandled)
    KELVO_LOG(LogConsoleResponse, Display, "Command not recognized: %.*s", static_cast<int>(trimmed.size()),
              trimmed.data());
  if (Output) {
    Output->clear();
    for (const FLogLine& line : capture.GetLines()) {
      if (line.Category != "LogConsoleResponse") continue;
      if (!Output->empty()) *Output += "\n";
      *Output += line.Message;
    }
  }
  return bHandled;
}

void UGameEngine::RequestExit(int32 exitCode) {
  // Requests of 0, 3 and 5 in that order end with 3: the 3 replaces the clean 0, and the 5 finds a
  // failure already recorded.
  if (bExitRequested) {
    // A failure found while going down must not leave the clean code of the quit that started it.
    if (ExitCode == 0) ExitCode = exitCode;
    return;
  }
  bExitRequested = true;
  ExitCode = exitCode;
}

UGameInstance* UGameEngine::GetGameInstance() const { return IsValid(GameInstance) ? GameInstance : nullptr; }

UWorld* UGameEngine::GetWorld() const {
  const UGameInstance* gameInstance = GetGameInstance();
  return gameInstance ? gameInstance->GetWorld() : nullptr;
}

UWorld* UGameEngine::GetWorldFromContextObject(const UObject* WorldContextObject) const {
  return WorldContextObject ? WorldContextObject->GetWorld() : nullptr;
}

UGameViewportClient* UGameEngine::GetGameViewportForWorld(const UWorld* World) const {
  // A null World is refused first; a viewport client without a world would otherwise match it.
  if (!World || !IsValid(GameViewport) || GameViewport->GetWorld() != World) return nullptr;
  return GameViewport;
}

bool UGameEngine::SetCustomTimeStep(UEngineCustomTimeStep* InCustomTimeStep) {
  UEngineCustomTimeStep* Current = GetCustomTimeStep();
  if (Current == InCustomTimeStep) return true;
  // The old step is shut down and forgotten before the new one initialises. If the new one then
  // refuses, no custom step is installed: the old one does not come back.
  if (Current) Current->Shutdown(this);
  CustomTimeStep = nullptr;
  // Null asks for removal and succeeds; a non-null step that is not valid fails, with the previous
  // one already gone.
  if (!IsValid(InCustomTimeStep)) return InCustomTimeStep == nullptr;
  if (!InCustomTimeStep->Initialize(this)) return false;
  CustomTimeStep = InCustomTimeStep;
  return true;
}

UEngineCustomTimeStep* UGameEngine::GetCustomTimeStep() const {
  UEngineCustomTimeStep* Current = CustomTimeStep.Get();
  return IsValid(Current) ? Current : nullptr;
}
