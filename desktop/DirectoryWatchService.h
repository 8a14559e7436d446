#pragma once
// The watch interface of the KelvoDirectoryWatcher module: register a folder
// with a callback, and a tick that hands the changes found since the last
// tick to the callbacks, on the game thread.

#include <vector>

#include "engine/core/String.h"
#include "engine/delegates/Delegates.h"

enum class EDirectoryChangeAction : int32 {
  Unknown = 0,
  Added = 1,
  Modified = 2,
  Removed = 3,
};

struct FDirectoryChange {
  // The watched folder as registered, "/", and the path below it.
  FString Filename;
  EDirectoryChangeAction Action = EDirectoryChangeAction::Unknown;

  FDirectoryChange() = default;
  FDirectoryChange(FString filename, EDirectoryChangeAction action) : Filename(std::move(filename)), Action(action) {}
  friend bool operator==(const FDirectoryChange&, const FDirectoryChange&) = default;
};

namespace EDirectoryWatchFlags {
enum Type : uint32 {
  None = 0,
  ReportFolderNames = 1,  // also report sub-folders made, removed and renamed
  TopLevelOnly = 2,       // only the folder itself, not its sub-folders
};
}  // namespace EDirectoryWatchFlags

using FDirectoryChangedCallback = TDelegate<void(const std::vector<FDirectoryChange>&)>;

class DirectoryWatchService {
 public:
  virtual ~DirectoryWatchService() = default;

  // True when `callback` now hears of changes in `folder`; `outHandle` then
  // names the registration. False (and `outHandle` untouched) when the folder
  // cannot be watched or the callback is not bound.
  virtual bool RegisterDirectoryCallback(const FString& folder, const FDirectoryChangedCallback& callback,
                                         FDelegateHandle& outHandle, uint32 flags) = 0;
  // True when a registration with that handle was found under `folder` and removed.
  virtual bool UnregisterDirectoryCallback(const FString& folder, FDelegateHandle handle) = 0;
  // Picks up the changes and calls the callbacks. `deltaSeconds` is not used.
  virtual void Tick(float deltaSeconds) = 0;
};
