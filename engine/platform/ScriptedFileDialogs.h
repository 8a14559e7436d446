#pragma once
// A file dialog backend that answers from a script: tests queue answers and
// read back every dialog that was asked for. A dialog with no answer queued is
// cancelled.

#include <deque>

#include "engine/platform/FileDialogBackend.h"

class FScriptedFileDialogs final : public IFileDialogBackend {
 public:
  enum class EKind : uint8 { Open, Save };

  struct FRequest {
    EKind Kind = EKind::Open;
    FString Title;
    FString DefaultPath;
    FString DefaultFile;
    std::vector<FFileDialogFilter> Filters;
    bool bMultiple = false;
  };

  // The next dialog chooses these paths (an empty list cancels it) with the
  // filter at `filterIndex` selected.
  void QueueAnswer(std::vector<FString> paths, int32 filterIndex = 0);
  void QueueCancel();

  const std::vector<FRequest>& GetRequests() const { return Requests; }
  std::size_t GetPendingAnswerCount() const { return Answers.size(); }

  std::optional<FFileDialogSelection> OpenFile(const FString& title, const FString& defaultPath,
                                               const FString& defaultFile,
                                               const std::vector<FFileDialogFilter>& filters, bool bMultiple) override;
  std::optional<FFileDialogSelection> SaveFile(const FString& title, const FString& defaultPath,
                                               const FString& defaultFile,
                                               const std::vector<FFileDialogFilter>& filters) override;

 private:
  std::optional<FFileDialogSelection> Answer(FRequest request);

  std::deque<std::optional<FFileDialogSelection>> Answers;
  std::vector<FRequest> Requests;
};
