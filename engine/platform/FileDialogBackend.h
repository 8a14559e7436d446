#pragma once
// What a native file dialog needs to be asked, and what it answers.

#include <optional>
#include <vector>

#include "engine/core/String.h"

struct FFileDialogFilter {
  FString Description;
  // One or more wildcards separated by ";", such as "*.png" or "*.jpg;*.jpeg".
  FString Pattern;

  friend bool operator==(const FFileDialogFilter&, const FFileDialogFilter&) = default;
};

struct FFileDialogSelection {
  // Chosen paths in the dialog's order, never empty.
  std::vector<FString> Paths;
  // 0-based index of the filter chosen in the dialog; -1 when unknown.
  int32 FilterIndex = -1;
};

class IFileDialogBackend {
 public:
  virtual ~IFileDialogBackend() = default;
  // `defaultPath` is a folder (may be empty); `defaultFile` a file name (may be empty).
  // Nothing (std::nullopt) when the user cancelled or no dialog could be shown.
  virtual std::optional<FFileDialogSelection> OpenFile(const FString& title, const FString& defaultPath,
                                                       const FString& defaultFile,
                                                       const std::vector<FFileDialogFilter>& filters,
                                                       bool bMultiple) = 0;
  virtual std::optional<FFileDialogSelection> SaveFile(const FString& title, const FString& defaultPath,
                                                       const FString& defaultFile,
                                                       const std::vector<FFileDialogFilter>& filters) = 0;
};
