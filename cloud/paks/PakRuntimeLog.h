#pragma once
// The pak library's run-time log: lines "[<local time>] <level>: <text>"
// appended to one file while it is enabled. The file must lie inside the
// project's folders; any other path writes nothing.

#include "engine/core/String.h"
#include "engine/core/Types.h"

namespace kelvo::paks {

enum class ELogLevel : int32 { Verbose = 0, Log = 1, Warning = 2, Error = 3 };

// "Verbose", "Log", "Warning", "Error"; empty for any other level.
FString LogLevelWord(int32 Level);
void EnableRuntimeLog(bool bEnable, const FString& NewLogPath);
void WriteRuntimeLog(ELogLevel Level, const FString& Text);
// The line as it is written, without the time.
FString FormatRuntimeLogLine(const FString& Now, int32 Level, const FString& Text);

}  // namespace kelvo::paks
