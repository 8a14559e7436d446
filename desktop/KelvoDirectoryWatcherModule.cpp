/*
 * Creates the Linux directory watcher at module start-up and hands it out through a static
 * accessor that registers and loads the module first.
 */
#include "desktop/KelvoDirectoryWatcherModule.h"

#include "desktop/LinuxDirectoryWatcher.h"
#include "engine/core/Log.h"

KELVO_IMPLEMENT_MODULE(KelvoDirectoryWatcherModule, "KelvoDirectoryWatcher")

void KelvoDirectoryWatcherModule::StartupModule() {
  auto watcher = std::make_unique<LinuxDirectoryWatcher>();
  // The watcher is stored only once it proves valid, so callers get null rather than a service
  // that can't watch anything.
  if (!watcher->IsValid()) {
    KELVO_LOG(LogDirectoryWatcher, Warning, "No inotify instance: folders are not watched");
    return;
  }
  Watcher = std::move(watcher);
}

void KelvoDirectoryWatcherModule::ShutdownModule() { Watcher.reset(); }

DirectoryWatchService* KelvoDirectoryWatcherModule::GetDirectoryWatcher() {
  KelvoRegisterModule_KelvoDirectoryWatcherModule();
  return FModuleManager::Get()
      .LoadModuleChecked<KelvoDirectoryWatcherModule>(FName("KelvoDirectoryWatcher"))
      .GetWatcher();
}
