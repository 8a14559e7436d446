#pragma once
// Starts the engine with the KELVO game module for a test and takes it down
// again. The saved folder is a fresh temporary folder per engine.

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include <unistd.h>

#include "engine/framework/Engine.h"
#include "engine/framework/EngineLoop.h"
#include "engine/framework/GameInstance.h"
#include "engine/framework/Module.h"
#include "engine/framework/World.h"
#include "session/KelvoGameInstance.h"
#include "session/KelvoGameModeBase.h"
#include "session/KelvoSubsystem.h"

namespace kelvo::test {

class FKelvoTestEngine {
 public:
  // PrepareSavedDir, when given, fills the saved folder before the engine starts.
  explicit FKelvoTestEngine(const FString& CommandLine = "", UClass* GameModeClass = nullptr,
                            const std::function<void(const std::filesystem::path&)>& PrepareSavedDir = {}) {
    SavedDir = std::filesystem::temp_directory_path() /
               ("kelvo-test-" + std::to_string(::getpid()) + "-" + std::to_string(Counter()++));
    std::filesystem::create_directories(SavedDir);
    if (PrepareSavedDir) PrepareSavedDir(SavedDir);
    ::setenv("KELVO_SAVED_DIR", (SavedDir.string() + "/").c_str(), 1);
    Loop.PreInit(CommandLine);
    FEngineLoopConfig Config;
    Config.GameInstanceClass = UKelvoGameInstance::StaticClass();
    Config.GameModeClass = GameModeClass ? GameModeClass : AKelvoGameModeBase::StaticClass();
    Config.Modules = {"KELVO"};
    // The render module runs wherever the test binary links it, as in the application.
    if (FModuleManager::Get().IsModuleRegistered(FName("KelvoRender"))) Config.Modules.push_back("KelvoRender");
    FString Error;
    bStarted = Loop.Init(Config, &Error);
    StartError = Error;
  }
  ~FKelvoTestEngine() {
    Loop.Exit();
    std::error_code Ignored;
    std::filesystem::remove_all(SavedDir, Ignored);
    ::unsetenv("KELVO_SAVED_DIR");
  }
  FKelvoTestEngine(const FKelvoTestEngine&) = delete;
  FKelvoTestEngine& operator=(const FKelvoTestEngine&) = delete;

  bool Started() const { return bStarted; }
  const FString& GetStartError() const { return StartError; }
  FEngineLoop& GetLoop() { return Loop; }
  UWorld* GetWorld() const { return Loop.GetWorld(); }
  UKelvoSubsystem* Hub() const {
    UGameInstance* GameInstance = Loop.GetGameInstance();
    return GameInstance ? GameInstance->GetSubsystem<UKelvoSubsystem>() : nullptr;
  }
  const std::filesystem::path& GetSavedDir() const { return SavedDir; }

 private:
  static int& Counter() {
    static int Value = 0;
    return Value;
  }
  FEngineLoop Loop;
  std::filesystem::path SavedDir;
  bool bStarted = false;
  FString StartError;
};

}  // namespace kelvo::test
