#pragma once
// The KelvoDirectoryWatcher module: owns the directory watch service while it
// is loaded. Callers reach it by the module name "KelvoDirectoryWatcher".

#include <memory>

#include "desktop/DirectoryWatchService.h"
#include "engine/framework/Module.h"

class KelvoDirectoryWatcherModule final : public IModuleInterface {
 public:
  void StartupModule() override;
  void ShutdownModule() override;

  // The service, or null before start-up, after shut-down and when the system
  // offers no change notifications.
  DirectoryWatchService* GetWatcher() const { return Watcher.get(); }

  // The service of the module, loading it on first use (it registers itself
  // when needed); callers skip all watching when it is null.
  static DirectoryWatchService* GetDirectoryWatcher();

 private:
  std::unique_ptr<DirectoryWatchService> Watcher;
};

KELVO_DECLARE_MODULE(KelvoDirectoryWatcherModule)
