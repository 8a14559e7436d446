#pragma once
// File dialogs shown by zenity. zenity prints the chosen paths on standard
// output; it does not say which filter was chosen, and it opens with the first
// one selected, so the first filter is reported as the chosen one.
// BeginOpenFile starts zenity and returns while it is open; the blocking
// forms wait for it.

#include "engine/platform/FileDialogBackend.h"

class FZenityFileDialogs final : public IFileDialogBackend {
 public:
  explicit FZenityFileDialogs(FString program) : Program(std::move(program)) {}

  std::optional<FFileDialogSelection> OpenFile(const FString& title, const FString& defaultPath,
                                               const FString& defaultFile,
                                               const std::vector<FFileDialogFilter>& filters, bool bMultiple) override;
  std::optional<FFileDialogSelection> SaveFile(const FString& title, const FString& defaultPath,
                                               const FString& defaultFile,
                                               const std::vector<FFileDialogFilter>& filters) override;
  std::unique_ptr<IPendingFileDialog> BeginOpenFile(const FString& title, const FString& defaultPath,
                                                    const FString& defaultFile,
                                                    const std::vector<FFileDialogFilter>& filters,
                                                    bool bMultiple) override;

  // zenity's argument vector for one dialog (without the program name).
  static std::vector<FString> BuildArguments(bool bSave, const FString& title, const FString& defaultPath,
                                             const FString& defaultFile, const std::vector<FFileDialogFilter>& filters,
                                             bool bMultiple);
  // One filter's wildcards in zenity's form: separated by spaces, letters
  // matching either case ("*.png" -> "*.[pP][nN][gG]"), "*.*" meaning any file.
  static FString ToZenityPatterns(std::string_view pattern);
  // The chosen paths from zenity's output; empty when it printed none.
  static std::vector<FString> ParseOutput(std::string_view output, bool bMultiple);
  // The dialog's answer from how zenity ended: exit status 0 with paths
  // printed is a choice, anything else a cancel.
  static std::optional<FFileDialogSelection> AnswerOf(int32 exitCode, bool bOutputTruncated, std::string_view output,
                                                      bool bMultiple, const std::vector<FFileDialogFilter>& filters);

 private:
  std::optional<FFileDialogSelection> Run(const std::vector<FString>& args, bool bMultiple,
                                          const std::vector<FFileDialogFilter>& filters) const;

  FString Program;
};
