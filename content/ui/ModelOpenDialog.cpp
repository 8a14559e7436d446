/*
 * Opens a platform file dialog, polls it until it is answered and passes the chosen path to the
 * caller's handler. Open starts the request, Poll collects the result, and Stop drops the request
 * and its frame callback. A non-null Pending is what marks a dialog as open.
 */
#include "content/ui/ModelOpenDialog.h"

#include "desktop/FileDialogFilters.h"
#include "engine/core/Paths.h"
#include "engine/framework/CoreDelegates.h"
#include "engine/platform/PlatformFileDialogs.h"
#include "model/SubjectActor.h"

namespace kelvo::content {

FModelOpenDialog::~FModelOpenDialog() { Stop(); }

bool FModelOpenDialog::Open(ASubjectActor& Subject, const FString& DefaultFileName, FOnAnswer InOnAnswer) {
  if (Pending) return false;
  OnAnswer = std::move(InOnAnswer);
  // A cloud machine shows no dialog: cancelled.
  if (Subject.bRunningCloudMachine) {
    std::exchange(OnAnswer, nullptr)(FString());
    return true;
  }
  FString Folder;
  if (!DefaultFileName.empty()) {
    // A folder that no longer exists is not passed on; Folder then stays empty.
    const FString Full = FPaths::ConvertRelativePathToFull(FPaths::GetPath(DefaultFileName));
    if (FPaths::DirectoryExists(Full)) Folder = Full;
  }
  Pending = FPlatformFileDialogs::Get().BeginOpenFile(
      "Choose a Model File To Open", Folder, FString(),
      kelvo::desktop::ParseFileDialogFilters(Subject.GetSupportedExtensions()), false);
  Poll();
  if (Pending) Polling = FCoreDelegates::OnBeginFrame.AddRaw(this, &FModelOpenDialog::Poll);
  return true;
}

void FModelOpenDialog::Poll() {
  if (!Pending || !Pending->Poll()) return;
  // Copied out before Stop, which destroys the pending dialog that holds it.
  const std::optional<FFileDialogSelection> Answer = Pending->GetAnswer();
  Stop();
  FString Chosen;
  // No answer, no paths or an empty first path all leave Chosen empty, which tells the handler of
  // a cancel.
  if (Answer && !Answer->Paths.empty() && !Answer->Paths.front().empty())
    Chosen = FPaths::ConvertRelativePathToFull(Answer->Paths.front());
  // Taken out first: the answer may open the next dialog.
  if (FOnAnswer Handler = std::exchange(OnAnswer, nullptr)) Handler(Chosen);
}

void FModelOpenDialog::Stop() {
  FCoreDelegates::OnBeginFrame.Remove(Polling);
  Polling = FDelegateHandle();
  Pending.reset();
}

}  // namespace kelvo::content
