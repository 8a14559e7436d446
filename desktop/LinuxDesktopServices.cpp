/*
 * Puts the desktop open and save dialogs on top of the platform's dialog backend. Both public
 * dialog calls go through RunFileDialog, which parses the filter string, resolves the start
 * folder, asks the backend and appends the answer to the caller's list as full paths. True means
 * that a path was appended; on false the list keeps its earlier contents. The parent window handle
 * is not used.
 */
#include "desktop/LinuxDesktopServices.h"

#include "desktop/FileDialogFilters.h"
#include "engine/core/Paths.h"
#include "engine/platform/PlatformFileDialogs.h"
#include "engine/platform/PlatformProcess.h"

namespace {

// A folder the dialog can open in: made full (relative to the current folder,
// "\" read as "/"); empty when it does not exist, so the dialog picks its own.
FString DialogStartFolder(const FString& defaultPath) {
  if (defaultPath.empty()) return {};
  const FString full = FPaths::ConvertRelativePathToFull(defaultPath);
  return FPaths::DirectoryExists(full) ? full : FString();
}

// An empty answer is an item without a file-system path: skipped.
bool AddDialogResultPath(const FString& path, std::vector<FString>& outFilenames) {
  if (path.empty()) return false;
  outFilenames.push_back(FPaths::ConvertRelativePathToFull(path));
  return true;
}

}  // namespace

bool LinuxDesktopServices::ShowOpenFileDialog(const void*, const FString& dialogTitle, const FString& defaultPath,
                                              const FString& defaultFile, const FString& fileTypes, uint32 flags,
                                              std::vector<FString>& outFilenames) {
  int32 filterIndex = -1;
  return RunFileDialog(false, dialogTitle, defaultPath, defaultFile, fileTypes, flags, outFilenames, filterIndex);
}

bool LinuxDesktopServices::ShowSaveFileDialog(const void*, const FString& dialogTitle, const FString& defaultPath,
                                              const FString& defaultFile, const FString& fileTypes, uint32 flags,
                                              std::vector<FString>& outFilenames) {
  // RunFileDialog overwrites this with the backend's choice and uses it to pick the extension; the
  // caller does not get it back.
  int32 filterIndex = -1;
  return RunFileDialog(true, dialogTitle, defaultPath, defaultFile, fileTypes, flags, outFilenames, filterIndex);
}

FString LinuxDesktopServices::GetUserTempDirectory() { return FPlatformProcess::UserTempDir(); }

bool LinuxDesktopServices::RunFileDialog(bool bSave, const FString& dialogTitle, const FString& defaultPath,
                                         const FString& defaultFile, const FString& fileTypes, uint32 flags,
                                         std::vector<FString>& outFilenames, int32& outFilterIndex) {
  const std::vector<FFileDialogFilter> filters = kelvo::desktop::ParseFileDialogFilters(fileTypes);
  const FString folder = DialogStartFolder(defaultPath);
  IFileDialogBackend& backend = FPlatformFileDialogs::Get();

  const bool bMultiple = (flags & EFileDialogFlags::Multiple) != 0;
  // Only the save dialog proposes a name: the file-name part of `defaultFile`.
  const std::optional<FFileDialogSelection> selection =
      bSave ? backend.SaveFile(dialogTitle, folder, FPaths::GetCleanFilename(defaultFile), filters)
            : backend.OpenFile(dialogTitle, folder, FString(), filters, bMultiple);
  if (!selection) return false;
  outFilterIndex = selection->FilterIndex;

  if (bSave) {
    // Tested before the path is made full: the full form of an empty path is the current folder,
    // which would no longer look empty.
    if (selection->Paths.empty() || selection->Paths.front().empty()) return false;
    const FString full = FPaths::ConvertRelativePathToFull(selection->Paths.front());
    // With "H.264|*.mp4|MPEG|*.mpg" and index 1, "/out/movie" is returned as "/out/movie.mpg".
    return AddDialogResultPath(kelvo::desktop::AddFilterExtension(full, filters, outFilterIndex), outFilenames);
  }
  bool bAdded = false;
  for (const FString& path : selection->Paths) {
    // The call stands left of || so that it runs for later paths too; the other way round,
    // short-circuiting would skip them once one was added.
    bAdded = AddDialogResultPath(path, outFilenames) || bAdded;
    // Without the flag the first usable path ends the loop: {"", "a", "b"} appends just "a".
    if (bAdded && !bMultiple) break;
  }
  return bAdded;
}
