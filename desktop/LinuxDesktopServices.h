#pragma once
// The desktop services on Linux, over the platform's file dialog backend and
// its private temporary folder. Keeps no state of its own.

#include "desktop/DesktopServices.h"

class LinuxDesktopServices final : public DesktopServices {
 public:
  bool ShowOpenFileDialog(const void* parentWindowHandle, const FString& dialogTitle, const FString& defaultPath,
                          const FString& defaultFile, const FString& fileTypes, uint32 flags,
                          std::vector<FString>& outFilenames) override;
  bool ShowSaveFileDialog(const void* parentWindowHandle, const FString& dialogTitle, const FString& defaultPath,
                          const FString& defaultFile, const FString& fileTypes, uint32 flags,
                          std::vector<FString>& outFilenames) override;
  FString GetUserTempDirectory() override;

 private:
  static bool RunFileDialog(bool bSave, const FString& dialogTitle, const FString& defaultPath,
                            const FString& defaultFile, const FString& fileTypes, uint32 flags,
                            std::vector<FString>& outFilenames, int32& outFilterIndex);
};
