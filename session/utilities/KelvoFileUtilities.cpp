/*
 * Picks files and folders through the desktop's dialogs and passes paths on to the desktop's own
 * programs. The save chooser takes its starting folder from the configuration, or else the
 * documents folder, and stores the new folder once a file is chosen, so that the next call with
 * the same key starts there.
 */
#include "session/utilities/KelvoFileUtilities.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "desktop/DesktopServices.h"
#include "engine/core/ConfigCache.h"
#include "engine/core/Paths.h"
#include "engine/platform/PlatformProcess.h"

namespace kelvo::files {

FString UserDocumentsFolder() {
  const char* Home = std::getenv("HOME");
  // An unset HOME must be caught before a path or string is built from the null pointer; an empty
  // one is treated alike.
  if (!Home || !*Home) return "/";
  std::error_code Error;
  const std::filesystem::path Documents = std::filesystem::path(Home) / "Documents";
  // The error_code overload reports an unreadable path as false instead of throwing, which leads
  // to the plain home folder.
  if (std::filesystem::is_directory(Documents, Error)) return Documents.string() + "/";
  return FString(Home) + "/";
}

bool GetSaveFileName(DesktopServices* Services, const FString& Title, const FString& FileTypes,
                     const FString& ConfigKey, const FString& DefaultFile, FString& FileName,
                     const FString& ConfigFile) {
  FString DefaultFolder;
  // An empty ConfigKey turns remembering off: nothing is read here or stored below.
  if (!ConfigKey.empty()) GConfig()->GetString(RememberedFoldersSection, ConfigKey, DefaultFolder, ConfigFile);
  if (DefaultFolder.empty()) DefaultFolder = UserDocumentsFolder();
  if (!Services) return false;
  std::vector<FString> Chosen;
  if (!Services->ShowSaveFileDialog(nullptr, Title, DefaultFolder, DefaultFile, FileTypes, 0, Chosen) ||
      Chosen.empty() || Chosen.front().empty())
    return false;
  // Made absolute before its folder is stored, so the remembered folder does not depend on a later
  // working directory.
  FileName = FPaths::ConvertRelativePathToFull(Chosen.front());
  if (!ConfigKey.empty()) {
    GConfig()->SetString(RememberedFoldersSection, ConfigKey, FPaths::GetPath(FileName), ConfigFile);
    GConfig()->Flush(false, ConfigFile);
  }
  return true;
}

UTextureCube* OpenHDR(DesktopServices* Services, const FString& FileName) {
  if (FileName.empty() && Services) {
    std::vector<FString> Chosen;
    Services->ShowOpenFileDialog(nullptr, "Choose an HDR File To Open", FPaths::GetPath(FileName), FString(),
                                 "HDR files (*.hdr)|*.hdr|All files (*.*)|*.*", 0, Chosen);
  }
  return nullptr;
}

bool ExploreFolder(const FString& FilePath) { return FPlatformProcess::ExploreFolder(FilePath); }

bool OpenFileInDefaultExternalApplication(const FString& FileName, const FString& Parms) {
  (void)Parms;
  return FPlatformProcess::LaunchFileInDefaultExternalApplication(FileName);
}

}  // namespace kelvo::files
