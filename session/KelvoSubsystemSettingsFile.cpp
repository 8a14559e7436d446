// The hub's settings file: read at start-up and again whenever it is saved
// while its folder is watched.

#include <chrono>
#include <thread>

#include "desktop/KelvoDirectoryWatcherModule.h"
#include "engine/core/CommandLine.h"
#include "engine/core/Paths.h"
#include "session/KelvoSubsystem.h"
#include "session/Serializer.h"

namespace {

const FName WatcherModuleName("KelvoDirectoryWatcher");

}  // namespace

void UKelvoSubsystem::ReadSettingsFileJobs(const USerializer& Serializer) {
  // Jobs of the file replace those of an earlier read of it.
  BatchRenderJobsSettingsFile.clear();
  const std::vector<TSharedPtr<FJsonValue>>* Renderings = Serializer.ReadArray("Renderings");
  if (!Renderings || Renderings->empty()) return;
  // Set first: job readers build camera presets only for unattended runs.
  RunMode = RunMode.WithUnattendedJobs();
  for (const TSharedPtr<FJsonValue>& Element : *Renderings) {
    const TSharedPtr<FJsonObject>* Object = nullptr;
    FSerializerScope Scope(Serializer, Element && Element->TryGetObject(Object) ? *Object : nullptr);
    FRenderJob Job;
    Job.LoadFromSerializer(&Serializer, this, RunMode.IsAutomated());
    BatchRenderJobsSettingsFile.push_back(std::move(Job));
  }
}

void UKelvoSubsystem::ReadSettingsFile() {
  FString Path;
  if (!FParse::Value(FCommandLine::Get(), "-Settings=", Path) || Path.empty()) return;
  FPaths::NormalizeFilename(Path);
  // Absolute, so that the file compares equal to what the watcher reports.
  SettingsFilePath = FPaths::ConvertRelativePathToFull(Path);

  USerializer* Serializer = NewObject<USerializer>(GetTransientPackage());
  if (Serializer->LoadFromFile(SettingsFilePath)) {
    FString Uid;
    if (Serializer->ReadString("uid", Uid)) SignInState.SetSettingsFileUID(std::move(Uid));
    AccessLevel(ESettingsLevelEnum::SL_SettingsFile).LoadFromSerializer(Serializer, this);
    ReadSettingsFileJobs(*Serializer);
  }
  Serializer->MarkAsGarbage();

  // Unattended runs render what they were given; nobody edits the file meanwhile.
  if (!RunMode.WatchesSettingsFile()) return;
  const FString Folder = FPaths::GetPath(SettingsFilePath);
  if (kelvo::str::EqualsIgnoreCase(Folder, SettingsWatchDirectory)) return;

  DirectoryWatchService* Watcher = GetLiveSettingsWatcher();
  if (!Watcher) {
    // First use, or the module was restarted and took its registrations along.
    SettingsWatchHandle.Reset();
    Watcher = SettingsDirectoryWatcher = KelvoDirectoryWatcherModule::GetDirectoryWatcher();
  }
  if (!Watcher) return;
  if (SettingsWatchHandle.IsValid()) Watcher->UnregisterDirectoryCallback(SettingsWatchDirectory, SettingsWatchHandle);
  SettingsWatchHandle.Reset();
  SettingsWatchDirectory = Folder;
  Watcher->RegisterDirectoryCallback(
      Folder, FDirectoryChangedCallback::CreateUObject(this, &UKelvoSubsystem::OnSettingsFileChanged),
      SettingsWatchHandle, EDirectoryWatchFlags::None);
}

void UKelvoSubsystem::OnSettingsFileChanged(const std::vector<FDirectoryChange>& Changes) {
  for (const FDirectoryChange& Change : Changes) {
    if (Change.Action != EDirectoryChangeAction::Modified) continue;
    if (!kelvo::str::EqualsIgnoreCase(FPaths::GetNormalizedFilename(Change.Filename), SettingsFilePath)) continue;
    // Lets the program that saved the file finish with it.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ReadSettingsFile();
    CompositeSettings();
    return;
  }
}

DirectoryWatchService* UKelvoSubsystem::GetLiveSettingsWatcher() const {
  if (!SettingsDirectoryWatcher) return nullptr;
  const auto* Module = FModuleManager::Get().GetModulePtr<KelvoDirectoryWatcherModule>(WatcherModuleName);
  return Module && Module->GetWatcher() == SettingsDirectoryWatcher ? SettingsDirectoryWatcher : nullptr;
}

void UKelvoSubsystem::TickSettingsWatcher(float DeltaSeconds) {
  // A restarted module took its watcher along; the old one is not ticked.
  if (DirectoryWatchService* Watcher = GetLiveSettingsWatcher()) Watcher->Tick(DeltaSeconds);
}

void UKelvoSubsystem::StopWatchingSettingsFile() {
  if (!SettingsWatchHandle.IsValid()) return;
  if (DirectoryWatchService* Watcher = GetLiveSettingsWatcher())
    Watcher->UnregisterDirectoryCallback(SettingsWatchDirectory, SettingsWatchHandle);
  SettingsWatchHandle.Reset();
}
