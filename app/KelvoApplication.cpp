#include "app/KelvoApplication.h"
#include "app/WindowViewport.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "cloud/storage/KelvoCloudSubsystem.h"
#include "content/KelvoContent.h"
#include "engine/core/CommandLine.h"
#include "engine/core/Paths.h"
#include "engine/core/TerminalText.h"
#include "engine/core/String.h"
#include "engine/core/Log.h"
#include "engine/core/OutputFile.h"
#include "engine/core/StopSignals.h"
#include "engine/framework/CoreDelegates.h"
#include "engine/framework/Engine.h"
#include "engine/framework/EngineLoop.h"
#include "engine/framework/GameThreadQueue.h"
#include "engine/framework/GameplayStatics.h"
#include "engine/framework/PlayerController.h"
#include "engine/framework/World.h"
#include "render/video/VideoRecorderModule.h"
#include "render/viewport/KelvoViewportClient.h"
#include "model/importer/ImporterModelFileGatherer.h"
#include "session/KelvoGameInstance.h"
#include "session/KelvoGameModeBase.h"
#include "session/KelvoModule.h"
#include "session/KelvoSubsystem.h"
#include "session/SettingsFileCheck.h"
#include "engine/window/DisplayChoice.h"
#include "engine/window/WindowRunner.h"

namespace kelvo::app {
namespace {

// "-ExecCmds=" runs console commands, separated by commas, once play has begun.
void QueueExecCmds(const FString& CommandLine) {
  FString Commands;
  if (!FParse::Value(CommandLine, "ExecCmds=", Commands, false)) return;
  for (const FString& Part : kelvo::str::Split(Commands, ',')) {
    const FString Command(kelvo::str::TrimStartAndEnd(Part));
    if (Command.empty()) continue;
    FGameThreadQueue::Get().Post([Command] {
      if (APlayerController* Controller = UGameplayStatics::GetPlayerController(CachedGameWorld.Get(), 0))
        Controller->ConsoleCommand(Command, true);
    });
  }
}

// The headless program has nobody to fix a settings file it cannot read: it
// says which file and why, and ends, instead of idling.
bool CheckSettingsFile(const FString& CommandLine) {
  FString Path;
  if (!FParse::Value(CommandLine, "-Settings=", Path) || Path.empty()) return true;
  FPaths::NormalizeFilename(Path);
  Path = FPaths::ConvertRelativePathToFull(Path);
  const FString Why = kelvo::session::WhySettingsFileCannotBeRead(Path);
  if (Why.empty()) return true;
  std::fprintf(stderr, "kelvo: the settings file %s cannot be read: %s\n", kelvo::str::EscapeForTerminal(Path).c_str(),
               kelvo::str::EscapeForTerminal(Why).c_str());
  return false;
}

// The height of the band over the views that the HUD's menu takes.
constexpr uint32 MenuBandPixels = 40;

// In a window until "quit" or the window closes; headless when no window opens.
int RunInWindow(FEngineLoop& Loop) {
  FString Error;
  auto Runner = kelvo::window::FWindowRunner::Open(kelvo::window::FWindowRunnerConfig(), Error);
  if (!Runner) {
    KELVO_LOG(LogWindow, Warning, "No window (%s): running headless", Error.c_str());
    return Loop.Run();
  }
  if (UGameEngine* Engine = GEngine())
    if (auto* Client = Cast<UKelvoViewportClient>(Engine->GameViewport)) Client->MenuBarHeightInPixels = MenuBandPixels;
  // The window paces the frames and sleeps while nothing changes.
  Loop.SetRealTimePacing(false);
  kelvo::app::FKelvoWindowViewport Viewport;
  return Runner->Run(Loop, Viewport);
}

// A SIGTERM or SIGINT noted by the handler ends the run at the next frame. An
// automated run did not finish: it ends with the shell's code for the signal
// (128 + its number) and says so; a session quits as closing its window does.
void EndRunOnStopSignal(bool bAutomated) {
  FCoreDelegates::OnBeginFrame.AddLambda([bAutomated, bTold = false]() mutable {
    const int Signal = kelvo::signals::StopSignal();
    if (Signal == 0 || bTold) return;
    bTold = true;
    UGameEngine* Engine = GEngine();
    if (!bAutomated) {
      if (Engine) Engine->RequestExit(0);
      return;
    }
    std::fprintf(stderr, "kelvo: stopped by SIG%s; the run did not finish\n", sigabbrev_np(Signal));
    if (Engine) Engine->RequestExit(128 + Signal);
  });
}

}  // namespace

int RunKelvo(int argc, char** argv) {
  // Before any thread starts, so that every thread leaves the signals to the handler.
  kelvo::signals::InstallStopHandlers();
  // Named here so that the linker keeps their registrations.
  KelvoRegisterModule_FKelvoModule();
  KelvoRegisterModule_FVideoRecorderModule();
  UKelvoSubsystem::StaticClass();
  // Before the engine starts: the hub and the light rigs load content assets.
  kelvo::content::RegisterContent();

  FEngineLoop Loop;
  Loop.PreInit(argc, argv);
  if (!CheckSettingsFile(FCommandLine::Get())) return 1;
  FEngineLoopConfig Config;
  // A run waiting for a reply or idle sleeps between frames; renders still run flat out.
  Config.bRealTimePacing = true;
  Config.GameInstanceClass = UKelvoGameInstance::StaticClass();
  Config.GameModeClass = kelvo::content::GameModeClass();
  Config.GameViewportClientClass = UKelvoViewportClient::StaticClass();
  Config.Modules = {"VideoRecorder", "KELVO", "KelvoRender"};
  FString Error;
  if (!Loop.Init(Config, &Error)) {
    std::fprintf(stderr, "kelvo: could not start: %s\n", Error.c_str());
    Loop.Exit();
    return 1;
  }
  // The cloud model download fetches the files the importers say a model needs.
  if (UGameInstance* GameInstance = Loop.GetGameInstance())
    if (auto* Cloud = GameInstance->GetSubsystem<UKelvoCloudSubsystem>())
      Cloud->SetModelFileGatherer(std::make_shared<FImporterModelFileGatherer>());
  QueueExecCmds(FCommandLine::Get());
  // An automated run never waits on a window, display or not.
  const UGameInstance* Instance = Loop.GetGameInstance();
  const UKelvoSubsystem* Hub = Instance ? Instance->GetSubsystem<UKelvoSubsystem>() : nullptr;
  const bool bAutomated = Hub && Hub->IsAutomatedRendering();
  EndRunOnStopSignal(bAutomated);
  const kelvo::window::FDisplayChoice Display =
      kelvo::window::ChooseDisplayMode(kelvo::window::FDisplayEnvironment::Current(), bAutomated);
  kelvo::window::LogDisplayChoice(Display);
  const int RunCode = Display.Mode == kelvo::window::EDisplayMode::Window ? RunInWindow(Loop) : Loop.Run();
  // A render that the quit cut short fails the run only as the engine goes down.
  const int ShutdownCode = Loop.Exit();
  // A write on a worker may still be under way: its temporary file goes now, not with the process.
  if (const int Signal = kelvo::signals::StopSignal(); Signal != 0) {
    kelvo::file::RemoveUnfinishedOutputFiles();
    if (bAutomated) return 128 + Signal;
  }
  return RunCode != 0 ? RunCode : ShutdownCode;
}

}  // namespace kelvo::app
