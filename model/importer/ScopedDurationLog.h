#pragma once
// Logs "<label>: <seconds> secs" when the scope ends, as the import steps do.

#include "engine/core/Log.h"
#include "engine/core/PlatformTime.h"
#include "engine/core/String.h"

class FScopedDurationLog {
 public:
  explicit FScopedDurationLog(FString InLabel) : Label(std::move(InLabel)), Start(FPlatformTime::Seconds()) {}
  ~FScopedDurationLog() { KELVO_LOG(LogKelvo, Log, "%s: %f secs", Label.c_str(), FPlatformTime::Seconds() - Start); }
  FScopedDurationLog(const FScopedDurationLog&) = delete;
  FScopedDurationLog& operator=(const FScopedDurationLog&) = delete;

 private:
  FString Label;
  double Start;
};
