#pragma once
// Change notifications for folders, on one inotify instance. Each watch covers
// the direct entries of one folder; watching a folder that is already watched
// (under any name) gives the same id and counts one more use. Events are read
// without blocking when polled.

#include <unordered_map>
#include <vector>

#include "engine/core/ScopedFd.h"
#include "engine/core/String.h"

enum class EDirectoryEventKind : uint8 {
  Created,           // an entry appeared
  ClosedAfterWrite,  // a file opened for writing was closed
  Deleted,           // an entry was removed
  MovedFrom,         // an entry was renamed or moved away (Cookie pairs it with MovedTo)
  MovedTo,           // an entry was renamed or moved here
  FolderDeleted,     // the watched folder itself was deleted
  FolderMoved,       // the watched folder itself was renamed or moved
  WatchEnded,        // the system ended the watch (folder gone, file system unmounted)
  Overflow,          // events were lost; WatchId is -1
};

struct FDirectoryEvent {
  int32 WatchId = -1;
  EDirectoryEventKind Kind = EDirectoryEventKind::Created;
  bool bIsDirectory = false;
  uint32 Cookie = 0;
  // The entry's name inside the watched folder; empty for events of the folder itself.
  FString Name;
};

class FInotifyWatcher {
 public:
  FInotifyWatcher();
  FInotifyWatcher(const FInotifyWatcher&) = delete;
  FInotifyWatcher& operator=(const FInotifyWatcher&) = delete;

  bool IsValid() const { return Fd.IsValid(); }

  // The watch id, or -1 when the path is not a folder we may read. A symbolic
  // link is followed only with `bFollowSymlink`.
  int32 AddWatch(const FString& folder, bool bFollowSymlink = true);
  // Gives one use of the watch back; the system's watch ends with the last.
  // False for an id that is not (or no longer) watched.
  bool RemoveWatch(int32 watchId);
  bool IsWatching(int32 watchId) const { return UseCounts.contains(watchId); }
  std::size_t GetWatchCount() const { return UseCounts.size(); }

  // Everything queued since the last call, in the order it happened. Events
  // of watches already removed are left out; a WatchEnded event forgets its
  // watch. Never blocks, and reads a bounded amount per call.
  std::vector<FDirectoryEvent> Poll();

  // The descriptor to wait on for readability.
  int GetFd() const { return Fd.Get(); }

 private:
  void Parse(const char* data, std::size_t size, std::vector<FDirectoryEvent>& out);

  FScopedFd Fd;
  std::unordered_map<int32, int32> UseCounts;
};
