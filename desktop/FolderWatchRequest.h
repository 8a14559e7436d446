#pragma once
// One watched folder: its system watches (one per folder of the tree, unless
// only the top level is watched), the callbacks registered for it and the
// changes collected since the last delivery.

#include <optional>
#include <unordered_map>

#include "desktop/DirectoryWatchService.h"
#include "engine/platform/InotifyWatcher.h"

class FolderWatchRequest {
 public:
  // Starts watching; IsWatching() tells whether that worked.
  FolderWatchRequest(FInotifyWatcher& notifier, FString folderPath, uint32 flags);
  ~FolderWatchRequest();
  FolderWatchRequest(const FolderWatchRequest&) = delete;
  FolderWatchRequest& operator=(const FolderWatchRequest&) = delete;

  // False once the folder is gone (or could not be watched at all).
  bool IsWatching() const { return RootWatch >= 0 && !bGivenUp; }
  const FString& GetFolderPath() const { return FolderPath; }
  uint32 GetFlags() const { return Flags; }

  FDelegateHandle AddCallback(const FDirectoryChangedCallback& callback);
  bool RemoveCallback(FDelegateHandle handle);
  bool HasCallbacks() const { return !Callbacks.empty(); }
  // The callback with that handle, or null; valid until callbacks change.
  const FDirectoryChangedCallback* FindCallback(FDelegateHandle handle) const;
  std::vector<FDelegateHandle> GetCallbackHandles() const;

  void HandleEvent(const FDirectoryEvent& event);
  // Called after the last event of a poll.
  void FinishEvents();
  std::vector<FDirectoryChange> TakePendingChanges();

 private:
  struct FCallbackEntry {
    FDelegateHandle Handle;
    FDirectoryChangedCallback Callback;
  };

  bool IncludesSubtree() const { return (Flags & EDirectoryWatchFlags::TopLevelOnly) == 0; }
  bool ReportsFolders() const { return (Flags & EDirectoryWatchFlags::ReportFolderNames) != 0; }

  // Watches the folder at `relative` and, for a subtree watch, the folders
  // below it; with `bReportContents` what is found there is reported as added
  // (it appeared before its folder's watch could see it).
  void WatchTree(const FString& relative, bool bReportContents);
  void UnwatchTree(const FString& relative);
  void RenameTree(const FString& from, const FString& to);
  void SettlePendingMove();
  void GiveUp();
  void AddChange(const FString& relative, EDirectoryChangeAction action);

  FInotifyWatcher& Notifier;
  FString FolderPath;    // as registered; reported names start with it
  FString AbsolutePath;  // what the system is asked to watch
  uint32 Flags;
  int32 RootWatch = -1;
  bool bGivenUp = false;
  // Watch id -> folder relative to the watched one ("" for itself).
  std::unordered_map<int32, FString> Folders;
  // A sub-folder moved away whose arrival (a move within the tree) may follow.
  struct FPendingMove {
    uint32 Cookie;
    FString Relative;
  };
  std::optional<FPendingMove> PendingMove;
  std::vector<FCallbackEntry> Callbacks;
  std::vector<FDirectoryChange> PendingChanges;
  // Reported name -> index of its latest change in PendingChanges.
  std::unordered_map<FString, std::size_t> LatestPending;
};
