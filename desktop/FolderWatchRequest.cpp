/*
 * Turns inotify events for one folder, or its whole tree, into a list of changes. Folders maps
 * each watch id to a relative path; HandleEvent uses it to name what an event is about, updates
 * the map when folders come, go or move, and queues changes through AddChange until
 * TakePendingChanges collects them. A move inside the tree arrives as two events, so the first
 * half is held in PendingMove until the next event or FinishEvents settles it. Losing the root
 * folder ends the request for good.
 */
#include "desktop/FolderWatchRequest.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "engine/core/Paths.h"
#include "engine/core/ScopedFd.h"

namespace {

// A subtree watch stops adding folders here; each costs a system watch.
constexpr std::size_t MaxWatchedFolders = 4096;

// Never puts a slash in front, so paths have the form "a/b" that UnwatchTree and RenameTree
// compare against. An empty name stands for the folder itself.
FString JoinRelative(const FString& base, std::string_view name) {
  if (base.empty()) return FString(name);
  if (name.empty()) return base;
  return base + "/" + FString(name);
}

struct FDirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

FolderWatchRequest::FolderWatchRequest(FInotifyWatcher& notifier, FString folderPath, uint32 flags)
    : Notifier(notifier),
      FolderPath(std::move(folderPath)),
      AbsolutePath(FPaths::ConvertRelativePathToFull(FolderPath)),
      Flags(flags) {
  // With an empty path RootWatch stays -1, so IsWatching() is false.
  if (FolderPath.empty()) return;
  WatchTree(FString(), /*bReportContents=*/false);
  // WatchTree returns no id, so the root is recognised by its empty relative path; if its watch
  // failed there is no such entry.
  const auto root = std::find_if(Folders.begin(), Folders.end(), [](const auto& f) { return f.second.empty(); });
  if (root != Folders.end()) RootWatch = root->first;
}

FolderWatchRequest::~FolderWatchRequest() {
  // GiveUp leaves Folders filled, so the remaining watches are released here in that case too.
  for (const auto& [watch, relative] : Folders) Notifier.RemoveWatch(watch);
}

FDelegateHandle FolderWatchRequest::AddCallback(const FDirectoryChangedCallback& callback) {
  Callbacks.push_back({FDelegateHandle::MakeNew(), callback});
  return Callbacks.back().Handle;
}

bool FolderWatchRequest::RemoveCallback(FDelegateHandle handle) {
  return std::erase_if(Callbacks, [&](const FCallbackEntry& e) { return e.Handle == handle; }) > 0;
}

const FDirectoryChangedCallback* FolderWatchRequest::FindCallback(FDelegateHandle handle) const {
  const auto it =
      std::find_if(Callbacks.begin(), Callbacks.end(), [&](const FCallbackEntry& e) { return e.Handle == handle; });
  return it == Callbacks.end() ? nullptr : &it->Callback;
}

std::vector<FDelegateHandle> FolderWatchRequest::GetCallbackHandles() const {
  std::vector<FDelegateHandle> handles;
  for (const FCallbackEntry& e : Callbacks) handles.push_back(e.Handle);
  return handles;
}

std::vector<FDirectoryChange> FolderWatchRequest::TakePendingChanges() {
  // LatestPending holds indices into PendingChanges, so the two must be emptied together.
  LatestPending.clear();
  return std::exchange(PendingChanges, {});
}

void FolderWatchRequest::AddChange(const FString& relative, EDirectoryChangeAction action) {
  FString name = FPaths::Combine(FolderPath, relative);
  // A file written several times, or seen both by a folder scan and by its
  // watch, is reported once until something else happens to it.
  const auto latest = LatestPending.find(name);
  if (latest != LatestPending.end() && PendingChanges[latest->second].Action == action) return;
  // The index is taken before the append, when the size equals the new entry's position. Only the
  // latest action counts: Modified, Modified gives one entry, but Modified, Removed, Modified
  // gives three.
  LatestPending[name] = PendingChanges.size();
  PendingChanges.emplace_back(std::move(name), action);
}

// Walks the tree with its own stack instead of recursion. A folder that can't be watched or opened
// is skipped and the walk goes on with the rest.
void FolderWatchRequest::WatchTree(const FString& relative, bool bReportContents) {
  std::vector<FString> toVisit{relative};
  while (!toVisit.empty()) {
    const FString current = std::move(toVisit.back());
    toVisit.pop_back();
    if (Folders.size() >= MaxWatchedFolders) return;

    const FString full = current.empty() ? AbsolutePath : FPaths::Combine(AbsolutePath, current);
    // The registered folder may be reached through a link; folders below it are not followed.
    const int32 watch = Notifier.AddWatch(full, /*bFollowSymlink=*/current.empty());
    if (watch < 0) continue;
    if (Folders.contains(watch)) {  // already ours (seen twice in a race, or a loop)
      Notifier.RemoveWatch(watch);
      continue;
    }
    // The watch is in place before the folder is listed, so an entry made in between is caught by
    // the listing, the watch or both. Listing first would leave a gap.
    Folders.emplace(watch, current);
    if (!IncludesSubtree() && !bReportContents) continue;

    FScopedFd fd(::open(full.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (current.empty() ? 0 : O_NOFOLLOW)));
    if (!fd.IsValid()) continue;
    // closedir also closes the descriptor given to fdopendir, so the stream gets a duplicate and
    // fd stays usable for fstatat. If fdopendir fails, the duplicate still belongs to this code
    // and is closed by hand.
    const int dirFd = ::dup(fd.Get());
    std::unique_ptr<DIR, FDirCloser> dir(dirFd >= 0 ? ::fdopendir(dirFd) : nullptr);
    if (!dir) {
      if (dirFd >= 0) ::close(dirFd);
      continue;
    }
    while (const dirent* entry = ::readdir(dir.get())) {
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      bool bIsDirectory = entry->d_type == DT_DIR;
      // Some file systems don't fill in the entry type, so it is asked for separately. Links
      // aren't followed, so a link to a folder counts as a file here.
      if (entry->d_type == DT_UNKNOWN) {
        struct stat st {};
        bIsDirectory = ::fstatat(fd.Get(), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
      }
      const FString child = JoinRelative(current, name);
      if (bIsDirectory) {
        if (bReportContents && ReportsFolders()) AddChange(child, EDirectoryChangeAction::Added);
        if (IncludesSubtree()) toVisit.push_back(child);
      } else if (bReportContents) {
        AddChange(child, EDirectoryChangeAction::Added);
      }
    }
  }
}

void FolderWatchRequest::UnwatchTree(const FString& relative) {
  // The slash keeps siblings apart: unwatching "tex" drops "tex" and "tex/old" but not "textures".
  const FString prefix = relative + "/";
  for (auto it = Folders.begin(); it != Folders.end();) {
    if (it->second == relative || it->second.starts_with(prefix)) {
      Notifier.RemoveWatch(it->first);
      it = Folders.erase(it);
    } else {
      ++it;
    }
  }
}

// Changes only the stored paths; the watch ids stay valid. Moving "a" to "b/c" turns "a/x" into
// "b/c" plus "/x", since the part cut off excludes the slash.
void FolderWatchRequest::RenameTree(const FString& from, const FString& to) {
  const FString prefix = from + "/";
  for (auto& [watch, relative] : Folders) {
    if (relative == from)
      relative = to;
    else if (relative.starts_with(prefix))
      relative = to + relative.substr(from.size());
  }
}

void FolderWatchRequest::SettlePendingMove() {
  // No arrival came with it: the folder left the tree.
  if (PendingMove) UnwatchTree(std::exchange(PendingMove, std::nullopt)->Relative);
}

// A move out of the tree may be the last event of a poll, with no later event to settle it.
void FolderWatchRequest::FinishEvents() { SettlePendingMove(); }

// Also drops changes not yet collected. The flag makes HandleEvent ignore whatever is still
// queued.
void FolderWatchRequest::GiveUp() {
  // Callers are not told: their registrations end with the folder.
  bGivenUp = true;
  PendingMove.reset();
  PendingChanges.clear();
  LatestPending.clear();
  Callbacks.clear();
}

void FolderWatchRequest::HandleEvent(const FDirectoryEvent& event) {
  if (bGivenUp) return;
  // A folder moved within the tree arrives as the very next event; its watches
  // then stay, under the new name (events already queued for them come with it).
  const bool bArrivalOfMove = PendingMove && event.Kind == EDirectoryEventKind::MovedTo &&
                              event.Cookie == PendingMove->Cookie && Folders.contains(event.WatchId);
  // Must run before the lookup below, because it can erase entries from Folders, including the one
  // this event refers to.
  if (!bArrivalOfMove) SettlePendingMove();
  const auto folder = Folders.find(event.WatchId);
  // Events still queued for a folder that was just unwatched end here.
  if (folder == Folders.end()) return;
  const FString base = folder->second;  // a copy: watching more folders may rehash the map
  const FString relative = JoinRelative(base, event.Name);
  const bool bDir = event.bIsDirectory;
  using EKind = EDirectoryEventKind;
  using EAction = EDirectoryChangeAction;

  switch (event.Kind) {
    case EKind::FolderDeleted:
    case EKind::FolderMoved:
    case EKind::WatchEnded:
      // For a sub-folder, deletion and moving need nothing here, as its parent's watch reports
      // them as Deleted or MovedFrom.
      if (event.WatchId == RootWatch) {
        GiveUp();
      } else if (event.Kind == EKind::WatchEnded) {
        Folders.erase(folder);  // the system has let it go already
      }
      return;
    case EKind::Created:
      if (!bDir) {
        AddChange(relative, EAction::Added);
        return;
      }
      if (ReportsFolders()) AddChange(relative, EAction::Added);
      // Files may have been put into the new folder before its watch existed, so what is found
      // there is reported as added.
      if (IncludesSubtree()) WatchTree(relative, /*bReportContents=*/true);
      return;
    case EKind::ClosedAfterWrite:
      if (!bDir) AddChange(relative, EAction::Modified);
      return;
    case EKind::Deleted:
      // No watch is removed here: a deleted folder's own watch ends by itself, and WatchEnded then
      // erases its entry.
      if (!bDir || ReportsFolders()) AddChange(relative, EAction::Removed);
      return;
    case EKind::MovedFrom:
      if (!bDir || ReportsFolders()) AddChange(relative, EAction::Removed);
      // The cookie is what ties this half of the move to its MovedTo.
      if (bDir && IncludesSubtree()) PendingMove = FPendingMove{event.Cookie, relative};
      return;
    case EKind::MovedTo:
      if (!bDir || ReportsFolders()) AddChange(relative, EAction::Added);
      if (bDir && IncludesSubtree()) {
        // A move within the tree keeps its watches under the new path. A folder from elsewhere
        // gets new ones, and its contents are not reported.
        if (bArrivalOfMove)
          RenameTree(std::exchange(PendingMove, std::nullopt)->Relative, relative);
        else
          WatchTree(relative, /*bReportContents=*/false);
      }
      return;
    case EKind::Overflow:
      return;
  }
}
