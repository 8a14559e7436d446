#pragma once
// Logging to stderr: KELVO_LOG(LogKelvo, Warning, "Could not read %s", path.c_str()).
// Categories are plain names; a line reads "LogKelvo: Warning: Could not read x".
// Sinks see every line that is written (tests capture lines with FScopedLogCapture).
// The log takes text only: callers format what they print and keep secrets out.

#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "engine/core/String.h"

enum class ELogVerbosity : uint8 { Error, Warning, Display, Log, Verbose };

const char* LexToString(ELogVerbosity verbosity) noexcept;

struct FLogLine {
  FString Category;
  ELogVerbosity Verbosity = ELogVerbosity::Log;
  FString Message;

  // The text as printed, without the line break.
  FString ToString() const;
};

class FLog {
 public:
  using FSink = std::function<void(const FLogLine&)>;
  using FSinkHandle = uint64;

  static FLog& Get();

  FLog(const FLog&) = delete;
  FLog& operator=(const FLog&) = delete;

  // Whether a line of this verbosity goes anywhere; lets the macro skip formatting.
  bool IsActive(ELogVerbosity verbosity) const;
  void Write(std::string_view category, ELogVerbosity verbosity, std::string_view message);

  // Lines more verbose than this are not printed (default: Log).
  void SetMaxVerbosity(ELogVerbosity verbosity);
  ELogVerbosity GetMaxVerbosity() const;
  // Whether printed lines also go to stderr (default: yes).
  void SetEchoToStderr(bool bEcho);

  FSinkHandle AddSink(FSink sink);
  void RemoveSink(FSinkHandle handle);

 private:
  FLog() = default;
  ~FLog() = default;

  struct FSinkEntry {
    FSinkHandle Handle;
    FSink Sink;
  };

  mutable std::mutex Mutex;
  ELogVerbosity MaxVerbosity = ELogVerbosity::Log;
  bool bEchoToStderr = true;
  FSinkHandle NextHandle = 1;
  std::vector<FSinkEntry> Sinks;
};

// Collects every line written while it lives.
class FScopedLogCapture {
 public:
  FScopedLogCapture();
  ~FScopedLogCapture();
  FScopedLogCapture(const FScopedLogCapture&) = delete;
  FScopedLogCapture& operator=(const FScopedLogCapture&) = delete;

  std::vector<FLogLine> GetLines() const;
  // Whether any captured message contains the text.
  bool Contains(std::string_view text) const;

 private:
  struct FState {
    std::mutex Mutex;
    std::vector<FLogLine> Lines;
  };
  // Shared with the sink, which another thread may still be running.
  std::shared_ptr<FState> State;
  FLog::FSinkHandle Handle = 0;
};

namespace kelvo::log {
void Writef(const char* category, ELogVerbosity verbosity, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
}  // namespace kelvo::log

#define KELVO_LOG(Category, Verbosity, ...)                                     \
  do {                                                                          \
    if (::FLog::Get().IsActive(::ELogVerbosity::Verbosity))                     \
      ::kelvo::log::Writef(#Category, ::ELogVerbosity::Verbosity, __VA_ARGS__); \
  } while (false)
