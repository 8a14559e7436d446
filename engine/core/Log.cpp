/*
 * Sends each log line to stderr and to the registered sinks. Formatted text goes through Writef to
 * the one shared log, which builds the line, echoes it if the verbosity limit allows, and then
 * calls the sinks. One mutex guards the settings and the sink list. The scoped capture is itself a
 * sink that stores lines until it is destroyed.
 */
#include "engine/core/Log.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "engine/core/TerminalText.h"

namespace {
// Limit passed on for one echoed line; sinks receive the message without it.
constexpr std::size_t kMaxEchoedBytes = 16 * 1024;
}  // namespace

const char* LexToString(ELogVerbosity verbosity) noexcept {
  switch (verbosity) {
    case ELogVerbosity::Error:
      return "Error";
    case ELogVerbosity::Warning:
      return "Warning";
    case ELogVerbosity::Display:
      return "Display";
    case ELogVerbosity::Log:
      return "Log";
    case ELogVerbosity::Verbose:
      return "Verbose";
  }
  return "Log";
}

FString FLogLine::ToString() const {
  FString out = Category;
  out += ": ";
  // The ordinary level is left out: "LogKelvo: text", but "LogKelvo: Warning: text".
  if (Verbosity != ELogVerbosity::Log) {
    out += LexToString(Verbosity);
    out += ": ";
  }
  out += Message;
  return out;
}

FLog& FLog::Get() {
  static FLog log;
  return log;
}

bool FLog::IsActive(ELogVerbosity verbosity) const {
  std::lock_guard lock(Mutex);
  // Any sink makes every verbosity active, because the limit in Write applies only to the echo.
  return verbosity <= MaxVerbosity || !Sinks.empty();
}

void FLog::Write(std::string_view category, ELogVerbosity verbosity, std::string_view message) {
  const FLogLine line{FString(category), verbosity, FString(message)};
  std::vector<FSinkEntry> sinks;
  {
    // Held while printing, so echoed lines from different threads come out one after another.
    std::lock_guard lock(Mutex);
    if (bEchoToStderr && verbosity <= MaxVerbosity) {
      // Messages carry outside text (service replies, file names): no control character reaches the terminal.
      const FString text = kelvo::str::EscapeForTerminal(line.ToString(), kMaxEchoedBytes);
      std::fprintf(stderr, "%s\n", text.c_str());
    }
    sinks = Sinks;  // a sink may log or remove itself
  }
  // Called without the lock, so several threads may run the same sink at once; a sink must guard
  // its own data.
  for (const FSinkEntry& entry : sinks) entry.Sink(line);
}

void FLog::SetMaxVerbosity(ELogVerbosity verbosity) {
  std::lock_guard lock(Mutex);
  MaxVerbosity = verbosity;
}

ELogVerbosity FLog::GetMaxVerbosity() const {
  std::lock_guard lock(Mutex);
  return MaxVerbosity;
}

void FLog::SetEchoToStderr(bool bEcho) {
  std::lock_guard lock(Mutex);
  bEchoToStderr = bEcho;
}

FLog::FSinkHandle FLog::AddSink(FSink sink) {
  std::lock_guard lock(Mutex);
  const FSinkHandle handle = NextHandle++;
  Sinks.push_back({handle, std::move(sink)});
  return handle;
}

// Another thread may already have copied the list, so the sink can still be called after this
// returns. An unknown handle changes nothing.
void FLog::RemoveSink(FSinkHandle handle) {
  std::lock_guard lock(Mutex);
  std::erase_if(Sinks, [handle](const FSinkEntry& e) { return e.Handle == handle; });
}

FScopedLogCapture::FScopedLogCapture() : State(std::make_shared<FState>()) {
  // The lambda holds its own reference to the state, which keeps it alive for a call that outlasts
  // the capture object.
  Handle = FLog::Get().AddSink([state = State](const FLogLine& line) {
    std::lock_guard lock(state->Mutex);
    state->Lines.push_back(line);
  });
}

FScopedLogCapture::~FScopedLogCapture() { FLog::Get().RemoveSink(Handle); }

std::vector<FLogLine> FScopedLogCapture::GetLines() const {
  std::lock_guard lock(State->Mutex);
  return State->Lines;
}

// Searches the message text only, not the category or verbosity.
bool FScopedLogCapture::Contains(std::string_view text) const {
  std::lock_guard lock(State->Mutex);
  return std::any_of(State->Lines.begin(), State->Lines.end(),
                     [text](const FLogLine& l) { return l.Message.find(text) != FString::npos; });
}

namespace kelvo::log {

void Writef(const char* category, ELogVerbosity verbosity, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const FString message = kelvo::str::VPrintf(format, args);
  va_end(args);
  FLog::Get().Write(category, verbosity, message);
}

}  // namespace kelvo::log
