#pragma once
// The directory watch service on inotify. All watches share one inotify
// instance; registrations of one folder (same text, same flags) share one
// FolderWatchRequest, each with a handle of its own. Changes are read without
// blocking and handed over only inside Tick.

#include <memory>
#include <vector>

#include "desktop/DirectoryWatchService.h"
#include "desktop/FolderWatchRequest.h"
#include "engine/platform/InotifyWatcher.h"

class LinuxDirectoryWatcher final : public DirectoryWatchService {
 public:
  LinuxDirectoryWatcher() = default;
  LinuxDirectoryWatcher(const LinuxDirectoryWatcher&) = delete;
  LinuxDirectoryWatcher& operator=(const LinuxDirectoryWatcher&) = delete;

  // False when the system gave no inotify instance; nothing can be watched then.
  bool IsValid() const { return Notifier.IsValid(); }

  bool RegisterDirectoryCallback(const FString& folder, const FDirectoryChangedCallback& callback,
                                 FDelegateHandle& outHandle, uint32 flags) override;
  bool UnregisterDirectoryCallback(const FString& folder, FDelegateHandle handle) override;
  void Tick(float deltaSeconds) override;

  // Folders being watched (one per folder text and flags).
  std::size_t GetRequestCount() const { return Requests.size(); }
  // System watches in use.
  std::size_t GetSystemWatchCount() const { return Notifier.GetWatchCount(); }

 private:
  struct FRequestSlot {
    uint64 Id;
    std::unique_ptr<FolderWatchRequest> Request;
  };

  FolderWatchRequest* FindRequest(uint64 id) const;
  void Deliver();

  // Declared first so that it outlives the requests, which give their watches back to it.
  FInotifyWatcher Notifier;
  std::vector<FRequestSlot> Requests;  // in the order they were made
  uint64 NextRequestId = 1;
  bool bTicking = false;
};
