#pragma once
// What a native file dialog needs to be asked, and what it answers.

#include <memory>
#include <optional>
#include <utility>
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

// A dialog the caller does not wait for: it is polled (from a frame loop,
// say) until it answers. Dropping it closes a dialog still open.
class IPendingFileDialog {
 public:
  virtual ~IPendingFileDialog() = default;
  // Never blocks; true once the dialog has answered.
  virtual bool Poll() = 0;
  // What was chosen once Poll() said so; nothing when cancelled or still open.
  virtual const std::optional<FFileDialogSelection>& GetAnswer() const = 0;
};

// A dialog that answered before it was handed out.
class FAnsweredFileDialog final : public IPendingFileDialog {
 public:
  explicit FAnsweredFileDialog(std::optional<FFileDialogSelection> InAnswer) : Answer(std::move(InAnswer)) {}
  bool Poll() override { return true; }
  const std::optional<FFileDialogSelection>& GetAnswer() const override { return Answer; }

 private:
  std::optional<FFileDialogSelection> Answer;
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
  // The open dialog without waiting for it. A backend that answers at once
  // keeps this form, which asks OpenFile.
  virtual std::unique_ptr<IPendingFileDialog> BeginOpenFile(const FString& title, const FString& defaultPath,
                                                            const FString& defaultFile,
                                                            const std::vector<FFileDialogFilter>& filters,
                                                            bool bMultiple) {
    return std::make_unique<FAnsweredFileDialog>(OpenFile(title, defaultPath, defaultFile, filters, bMultiple));
  }
};
