#pragma once
// The model's open-file dialog shown without stopping the frame loop: the
// window keeps drawing while it is open. Each frame's start polls it; its
// answer (empty when cancelled) is handed over once, on the game thread.
// Dropping the object closes a dialog still open. A backend that answers at
// once (no display, tests) answers inside Open.

#include <functional>
#include <memory>

#include "engine/core/String.h"
#include "engine/delegates/Delegates.h"
#include "engine/platform/FileDialogBackend.h"

class ASubjectActor;

namespace kelvo::content {

class FModelOpenDialog {
 public:
  using FOnAnswer = std::function<void(const FString& ChosenFile)>;

  FModelOpenDialog() = default;
  ~FModelOpenDialog();
  FModelOpenDialog(const FModelOpenDialog&) = delete;
  FModelOpenDialog& operator=(const FModelOpenDialog&) = delete;

  // Asks for one of the files Subject's importers read, starting in the
  // folder of DefaultFileName. False, with nothing asked, while a dialog is
  // already open. The chosen file comes as a full path.
  bool Open(ASubjectActor& Subject, const FString& DefaultFileName, FOnAnswer OnAnswer);
  bool IsOpen() const noexcept { return Pending != nullptr; }

 private:
  void Poll();
  void Stop();

  std::unique_ptr<IPendingFileDialog> Pending;
  FOnAnswer OnAnswer;
  FDelegateHandle Polling;
};

}  // namespace kelvo::content
