#include "desktop/LinuxDirectoryWatcher.h"

#include <algorithm>

bool LinuxDirectoryWatcher::RegisterDirectoryCallback(const FString& folder, const FDirectoryChangedCallback& callback,
                                                      FDelegateHandle& outHandle, uint32 flags) {
  // An unbound callback could never be called; it is not registered.
  if (folder.empty() || !callback.IsBound() || !Notifier.IsValid()) return false;
  // Folder names are compared as they are: on Linux "Models" and "models" are two folders.
  const auto existing = std::find_if(Requests.begin(), Requests.end(), [&](const FRequestSlot& slot) {
    return slot.Request->GetFolderPath() == folder && slot.Request->GetFlags() == flags;
  });
  if (existing != Requests.end()) {
    outHandle = existing->Request->AddCallback(callback);
    return true;
  }
  auto request = std::make_unique<FolderWatchRequest>(Notifier, folder, flags);
  if (!request->IsWatching()) return false;
  outHandle = request->AddCallback(callback);
  Requests.push_back({NextRequestId++, std::move(request)});
  return true;
}

bool LinuxDirectoryWatcher::UnregisterDirectoryCallback(const FString& folder, FDelegateHandle handle) {
  if (!handle.IsValid()) return false;
  for (auto it = Requests.begin(); it != Requests.end(); ++it) {
    if (it->Request->GetFolderPath() != folder || !it->Request->RemoveCallback(handle)) continue;
    if (!it->Request->HasCallbacks()) Requests.erase(it);  // its watches end with it
    return true;
  }
  return false;
}

FolderWatchRequest* LinuxDirectoryWatcher::FindRequest(uint64 id) const {
  const auto it =
      std::find_if(Requests.begin(), Requests.end(), [&](const FRequestSlot& slot) { return slot.Id == id; });
  return it == Requests.end() ? nullptr : it->Request.get();
}

void LinuxDirectoryWatcher::Tick(float /*deltaSeconds*/) {
  // A callback that ticks again would see a half-delivered state.
  if (bTicking || Requests.empty()) return;
  bTicking = true;
  for (const FDirectoryEvent& event : Notifier.Poll())
    for (const FRequestSlot& slot : Requests) slot.Request->HandleEvent(event);
  for (const FRequestSlot& slot : Requests) slot.Request->FinishEvents();
  std::erase_if(Requests, [](const FRequestSlot& slot) { return !slot.Request->IsWatching(); });
  Deliver();
  bTicking = false;
}

void LinuxDirectoryWatcher::Deliver() {
  struct FBatch {
    uint64 RequestId;
    std::vector<FDirectoryChange> Changes;
  };
  std::vector<FBatch> batches;
  for (const FRequestSlot& slot : Requests) {
    std::vector<FDirectoryChange> changes = slot.Request->TakePendingChanges();
    if (!changes.empty()) batches.push_back({slot.Id, std::move(changes)});
  }

  // Callbacks may register and unregister while this runs: each one is looked
  // up again right before it is called, and one removed meanwhile is skipped.
  for (const FBatch& batch : batches) {
    const FolderWatchRequest* request = FindRequest(batch.RequestId);
    if (!request) continue;
    for (const FDelegateHandle handle : request->GetCallbackHandles()) {
      request = FindRequest(batch.RequestId);
      if (!request) break;
      const FDirectoryChangedCallback* callback = request->FindCallback(handle);
      if (!callback) continue;
      const FDirectoryChangedCallback copy = *callback;  // the original may go while it runs
      copy.ExecuteIfBound(batch.Changes);
    }
  }
}
