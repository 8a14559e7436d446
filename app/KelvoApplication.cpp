#include "app/KelvoApplication.h"
#include "app/WindowViewport.h"
#include "app/CommandLineCheck.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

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
// says which file and why, and ends, instead of idling. A job value the
// readers would skip would render something the job did not ask for, so it
// ends the run too. False when the run must end with 1.
bool CheckSettingsFile(const FString& CommandLine, bool& bOutHasRenderJobs) {
  bOutHasRenderJobs = false;
  FString Path;
  if (!FParse::Value(CommandLine, "-Settings=", Path) || Path.empty()) return true;
  FPaths::NormalizeFilename(Path);
  Path = FPaths::ConvertRelativePathToFull(Path);
  const kelvo::session::FSettingsFileCheck Check = kelvo::session::CheckSettingsFile(Path);
  if (!Check.Why.empty()) {
    std::fprintf(stderr, "kelvo: the settings file %s cannot be read: %s\n",
                 kelvo::str::EscapeForTerminal(Path).c_str(), kelvo::str::EscapeForTerminal(Check.Why).c_str());
    return false;
  }
  for (const FString& Fault : Check.JobFaults)
    std::fprintf(stderr, "kelvo: %s\n", kelvo::str::EscapeForTerminal(Fault).c_str());
  bOutHasRenderJobs = Check.bHasRenderJobs;
  return Check.JobFaults.empty();
}

// Without its content the program has no studio to show or render: every
// image would be black.
bool CheckContentFolder() {
  const FString Root = kelvo::content::GetContentRoot();
  std::error_code Error;
  if (std::filesystem::is_directory(Root + "Game", Error)) return true;
  const char* FromEnv = std::getenv("KELVO_CONTENT_DIR");
  std::fprintf(stderr, "kelvo: the content folder %s%s does not exist or holds no Game folder\n",
               kelvo::str::EscapeForTerminal(Root).c_str(), FromEnv && *FromEnv ? " (KELVO_CONTENT_DIR)" : "");
  return false;
}

// Said before anything starts; false when the arguments end the run.
bool CheckArguments(const FCommandLineCheck& Arguments) {
  for (const FString& Switch : Arguments.UnknownSwitches)
    std::fprintf(stderr, "kelvo: warning: unknown switch %s is ignored (kelvo -help lists the switches)\n",
                 kelvo::str::EscapeForTerminal(Switch).c_str());
  for (const FString& Argument : Arguments.LoneArguments) {
    const FString Shown = kelvo::str::EscapeForTerminal(Argument);
    std::fprintf(stderr, "kelvo: %s is not a switch; open a model file with -ModelFile=%s\n", Shown.c_str(),
                 Shown.c_str());
  }
  return Arguments.LoneArguments.empty();
}

// The height of the band over the views that the HUD's menu takes, and the
// width of the column at the right that its settings panels take.
constexpr uint32 MenuBandPixels = 40;
constexpr uint32 SidePanelPixels = 320;

// In a window until "quit" or the window closes; headless when no window opens.
int RunInWindow(FEngineLoop& Loop, bool bHeadlessHasWork) {
  FString Error;
  auto Runner = kelvo::window::FWindowRunner::Open(kelvo::window::FWindowRunnerConfig(), Error);
  if (!Runner) {
    if (!bHeadlessHasWork) {
      std::fprintf(stderr, "kelvo: no window could be opened (%s), and headless there is nothing to do\n",
                   kelvo::str::EscapeForTerminal(Error).c_str());
      return 2;
    }
    KELVO_LOG(LogWindow, Warning, "No window (%s): running headless", Error.c_str());
    return Loop.Run();
  }
  if (UGameEngine* Engine = GEngine())
    if (auto* Client = Cast<UKelvoViewportClient>(Engine->GameViewport)) {
      Client->MenuBarHeightInPixels = MenuBandPixels;
      Client->SidePanelWidthInPixels = SidePanelPixels;
    }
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

  const FCommandLineCheck Arguments = CheckCommandLine(argc, argv);
  if (Arguments.bVersion) {
    std::printf("kelvo %s\n", UKelvoSubsystem::GetVersionText().ToString().c_str());
    return 0;
  }
  if (!CheckArguments(Arguments)) return 2;
  if (!CheckContentFolder()) return 1;

  FEngineLoop Loop;
  Loop.PreInit(argc, argv);
  bool bHasRenderJobs = false;
  if (!CheckSettingsFile(FCommandLine::Get(), bHasRenderJobs)) return 1;
  // Headless and with neither jobs nor console commands nothing can ever
  // happen: waiting would be waiting for ever.
  const kelvo::window::FDisplayChoice Planned =
      kelvo::window::ChooseDisplayMode(kelvo::window::FDisplayEnvironment::Current(), bHasRenderJobs);
  if (Planned.Mode == kelvo::window::EDisplayMode::Headless && !bHasRenderJobs && !Arguments.bExecCmds) {
    std::fprintf(stderr,
                 "kelvo: nothing to do headless (%s): it needs a display for a window, or -Settings= with a "
                 "settings file whose \"Renderings\" lists the jobs to render\n",
                 kelvo::str::EscapeForTerminal(Planned.Reason).c_str());
    return 2;
  }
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
  const bool bAutomated = Hub && Hub->GetRunMode().IsAutomated();
  EndRunOnStopSignal(bAutomated);
  const kelvo::window::FDisplayChoice Display =
      kelvo::window::ChooseDisplayMode(kelvo::window::FDisplayEnvironment::Current(), bAutomated);
  kelvo::window::LogDisplayChoice(Display);
  const int RunCode =
      Display.Mode == kelvo::window::EDisplayMode::Window ? RunInWindow(Loop, Arguments.bExecCmds) : Loop.Run();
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
