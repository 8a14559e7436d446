#pragma once
// SIGTERM and SIGINT as a request to stop: the handler only notes the signal;
// the game loop and the output-file writer look at the note and end their
// work cleanly (a half-written output is removed). A second such signal ends
// the process at once, as it would without a handler. SIGXFSZ is ignored, so
// a write past the file-size limit fails with EFBIG instead of killing us.

namespace kelvo::signals {

// Once, early in main: before any thread starts, so that all inherit it.
void InstallStopHandlers();
// The signal that asked the process to stop; 0 while none has. Async-signal-safe.
int StopSignal() noexcept;

}  // namespace kelvo::signals
