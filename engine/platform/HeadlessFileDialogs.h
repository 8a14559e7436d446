#pragma once
// The backend where no dialog can be shown: every dialog is cancelled.

#include "engine/platform/FileDialogBackend.h"

class FHeadlessFileDialogs final : public IFileDialogBackend {
 public:
  std::optional<FFileDialogSelection> OpenFile(const FString&, const FString&, const FString&,
                                               const std::vector<FFileDialogFilter>&, bool) override {
    return std::nullopt;
  }
  std::optional<FFileDialogSelection> SaveFile(const FString&, const FString&, const FString&,
                                               const std::vector<FFileDialogFilter>&) override {
    return std::nullopt;
  }
};
