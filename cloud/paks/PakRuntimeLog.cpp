/*
 * Appends levelled lines to one file while a process-wide switch is on. EnableRuntimeLog only
 * stores the switch and the path; WriteRuntimeLog reads both for each line, checks the path, then
 * formats and appends.
 */
#include "cloud/paks/PakRuntimeLog.h"

#include "cloud/paks/ProjectFolders.h"
#include "engine/core/DateTime.h"
#include "engine/core/FileHelper.h"
#include "engine/core/Log.h"

namespace kelvo::paks {
namespace {

struct FRuntimeLogState {
  bool bEnabled = false;
  FString Path;
};

// The library's process-wide switch and file; touched on the game thread only.
FRuntimeLogState& State() {
  static FRuntimeLogState Log;
  return Log;
}

}  // namespace

FString LogLevelWord(int32 Level) {
  switch (Level) {
    case 0:
      return "Verbose";
    case 1:
      return "Log";
    case 2:
      return "Warning";
    case 3:
      return "Error";
    default:
      return {};
  }
}

// The path is stored unchecked, and also when the log is being switched off.
void EnableRuntimeLog(bool bEnable, const FString& NewLogPath) {
  State().bEnabled = bEnable;
  State().Path = NewLogPath;
}

FString FormatRuntimeLogLine(const FString& Now, int32 Level, const FString& Text) {
  return "[" + Now + "] " + LogLevelWord(Level) + ": " + Text + "\n";
}

void WriteRuntimeLog(ELogLevel Level, const FString& Text) {
  const FRuntimeLogState& Log = State();
  if (!Log.bEnabled || Log.Path.empty()) return;
  // Checked at each write, because a link made after the log was enabled could lead the same path
  // elsewhere. The warning goes to the engine's log, since this one has no usable file.
  if (!IsInsideProjectFolders(Log.Path)) {
    KELVO_LOG(LogPakLoader, Warning, "The pak run-time log is not written: its file lies outside the project");
    return;
  }
  const FString Line =
      FormatRuntimeLogLine(FDateTime::Now().ToString("%Y.%m.%d-%H.%M.%S"), static_cast<int32>(Level), Text);
  // A failed write is no reason to stop a mount.
  (void)FFileHelper::SaveStringToFile(Line, Log.Path, EEncodingOptions::AutoDetect, EFileWrite::Append);
}

}  // namespace kelvo::paks
