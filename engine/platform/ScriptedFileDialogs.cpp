/*
 * Answers file dialogs from a queue filled beforehand, without showing anything. OpenFile and
 * SaveFile pack their parameters into one request and hand it to Answer, which logs it and takes
 * the oldest queued entry. An answer therefore has to be queued before the dialog it is meant for
 * is asked.
 */
#include "engine/platform/ScriptedFileDialogs.h"

void FScriptedFileDialogs::QueueAnswer(std::vector<FString> paths, int32 filterIndex) {
  if (paths.empty()) {
    QueueCancel();
    return;
  }
  Answers.push_back(FFileDialogSelection{std::move(paths), filterIndex});
}

// A queued nullopt uses up one turn, so the answers queued after it still go to the dialogs after
// the cancelled one.
void FScriptedFileDialogs::QueueCancel() { Answers.emplace_back(std::nullopt); }

std::optional<FFileDialogSelection> FScriptedFileDialogs::OpenFile(const FString& title, const FString& defaultPath,
                                                                   const FString& defaultFile,
                                                                   const std::vector<FFileDialogFilter>& filters,
                                                                   bool bMultiple) {
  return Answer({EKind::Open, title, defaultPath, defaultFile, filters, bMultiple});
}

std::optional<FFileDialogSelection> FScriptedFileDialogs::SaveFile(const FString& title, const FString& defaultPath,
                                                                   const FString& defaultFile,
                                                                   const std::vector<FFileDialogFilter>& filters) {
  return Answer({EKind::Save, title, defaultPath, defaultFile, filters, false});
}

std::optional<FFileDialogSelection> FScriptedFileDialogs::Answer(FRequest request) {
  // Copied out first, because request is moved into the log on the next line.
  const bool bMultiple = request.bMultiple;
  Requests.push_back(std::move(request));
  // The request is logged by now, so a dialog that finds the queue empty still appears in
  // GetRequests.
  if (Answers.empty()) return std::nullopt;
  std::optional<FFileDialogSelection> answer = std::move(Answers.front());
  Answers.pop_front();
  // A dialog that allows one file gives one, as a real one would.
  if (answer && !bMultiple && answer->Paths.size() > 1) answer->Paths.resize(1);
  return answer;
}
