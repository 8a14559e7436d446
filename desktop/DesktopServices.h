#pragma once
// The desktop services of the KDesktopPlatform module: native open and save
// file dialogs and the user's temporary folder. Game thread only; a dialog is
// modal and the call returns when the user closes it.

#include <vector>

#include "engine/core/String.h"

namespace EFileDialogFlags {
enum Type : uint32 {
  None = 0x0,
  Multiple = 0x1,  // the open dialog lets several files be chosen
};
}  // namespace EFileDialogFlags

class DesktopServices {
 public:
  virtual ~DesktopServices() = default;

  // `fileTypes` lists filters as "Description|pattern|Description|pattern",
  // a pattern holding one or more wildcards separated by ";". Chosen files are
  // appended to `outFilenames` as full paths with "/" separators. False when
  // nothing was chosen; `outFilenames` is then unchanged. `parentWindowHandle`
  // may be null. Only the open dialog reads `flags`; only the save dialog
  // proposes `defaultFile`.
  virtual bool ShowOpenFileDialog(const void* parentWindowHandle, const FString& dialogTitle,
                                  const FString& defaultPath, const FString& defaultFile, const FString& fileTypes,
                                  uint32 flags, std::vector<FString>& outFilenames) = 0;
  // As the open dialog; a typed name without extension gets the chosen filter's.
  virtual bool ShowSaveFileDialog(const void* parentWindowHandle, const FString& dialogTitle,
                                  const FString& defaultPath, const FString& defaultFile, const FString& fileTypes,
                                  uint32 flags, std::vector<FString>& outFilenames) = 0;
  // The user's private temporary folder, ending with "/".
  virtual FString GetUserTempDirectory() = 0;
};
