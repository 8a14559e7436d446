#pragma once
// A program started from an argument vector whose standard output comes
// through a pipe, watched without waiting: Poll() takes what it wrote so far
// and notes when it has ended. The owner ends a program still running (with
// its process group) when it goes, reaps it and closes the pipe.

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <vector>

#include "engine/core/ScopedFd.h"
#include "engine/core/String.h"

class FChildProcess {
 public:
  // Null when the program could not be started. Output beyond
  // `maxOutputBytes` is read and dropped.
  static std::unique_ptr<FChildProcess> Start(const FString& program, const std::vector<FString>& args,
                                              std::size_t maxOutputBytes = std::size_t(1) << 20);
  ~FChildProcess();
  FChildProcess(const FChildProcess&) = delete;
  FChildProcess& operator=(const FChildProcess&) = delete;

  // Reads what is there and checks whether the program ended; never blocks.
  // True once it has ended (and been reaped).
  bool Poll();
  // Sleeps until the program writes, or at most `longest`.
  void WaitForActivity(std::chrono::milliseconds longest) const;
  // Ends the program now, with its process group, and reaps it.
  void Kill();

  bool HasEnded() const noexcept { return bEnded; }
  // The exit status; -1 while running or when it did not end by exiting.
  int32 GetExitCode() const noexcept { return ExitCode; }
  const FString& GetOutput() const noexcept { return Output; }
  bool IsOutputTruncated() const noexcept { return bOutputTruncated; }
  pid_t GetProcessId() const noexcept { return Pid; }

 private:
  FChildProcess(pid_t InPid, FScopedFd InPipe, std::size_t InLimit);
  // False at end of file or on a read error.
  bool ReadSome();
  void Reaped(int status);

  pid_t Pid = -1;
  FScopedFd Pipe;
  std::size_t Limit = 0;
  FString Output;
  bool bOutputTruncated = false;
  bool bEnded = false;
  int32 ExitCode = -1;
};
