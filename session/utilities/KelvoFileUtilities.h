#pragma once
// The file and folder utilities the hub offers the content: a save-file
// chooser that remembers its folder per purpose, the HDR chooser, and opening
// files and folders in the desktop's own programs (xdg-open, started from an
// argument vector: no shell ever reads a path).

#include "engine/core/String.h"

class DesktopServices;
class UTextureCube;

namespace kelvo::files {

// The section of the per-user settings that keeps the last folder of each purpose.
inline constexpr const char* RememberedFoldersSection = "Directories2";

// The user's documents folder ($HOME/Documents when it exists, else $HOME), ending with "/".
FString UserDocumentsFolder();

// Asks for a file to save in, starting in the folder last chosen under
// ConfigKey (the documents folder without one). True with FileName the full
// path of the choice, whose folder is then remembered under ConfigKey; false
// when there is no dialog service or nothing was chosen (FileName untouched).
bool GetSaveFileName(DesktopServices* Services, const FString& Title, const FString& FileTypes,
                     const FString& ConfigKey, const FString& DefaultFile, FString& FileName,
                     const FString& ConfigFile);

// Lets the user choose an HDR file when FileName is empty; no cube texture is
// made from it, so the result is always null.
UTextureCube* OpenHDR(DesktopServices* Services, const FString& FileName);

// A folder opens in the file manager; a file opens the manager on its folder.
bool ExploreFolder(const FString& FilePath);

// Opens the file with its default program. Parms cannot travel: xdg-open
// takes the file alone.
bool OpenFileInDefaultExternalApplication(const FString& FileName, const FString& Parms);

}  // namespace kelvo::files
