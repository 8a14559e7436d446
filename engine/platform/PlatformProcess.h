#pragma once
// Running other programs. Programs are always started from an argument vector
// through posix_spawnp: no shell ever sees an argument, so quotes, ";", "$(...)"
// and the like reach the program literally.

#include <chrono>
#include <cstddef>
#include <optional>
#include <vector>

#include "engine/core/String.h"

struct FProcessRunOptions {
  // Longest the program may run; it is killed (with its process group) when
  // the time is up. None waits as long as it runs.
  std::optional<std::chrono::milliseconds> Timeout;
  // Standard output beyond this many bytes is read and discarded.
  std::size_t MaxOutputBytes = std::size_t(1) << 20;
};

struct FProcessRunResult {
  bool bStarted = false;
  bool bTimedOut = false;
  // The exit status; -1 when the program did not end by exiting (signal, time-out, not started).
  int32 ExitCode = -1;
  FString StdOut;
  bool bOutputTruncated = false;

  bool Succeeded() const { return bStarted && !bTimedOut && ExitCode == 0; }
};

class FPlatformProcess {
 public:
  // Runs `program` (looked up on PATH when it has no "/") with `args`, waits
  // for it and captures its standard output. Standard input and error are /dev/null.
  static FProcessRunResult Run(const FString& program, const std::vector<FString>& args,
                               const FProcessRunOptions& options = {});

  // Starts a program and does not wait for it; it is reaped in the background.
  // False when it could not be started.
  static bool LaunchDetached(const FString& program, const std::vector<FString>& args);

  // Opens a file with the desktop's default application ("xdg-open"). False
  // when the file does not exist or nothing could be started.
  static bool LaunchFileInDefaultExternalApplication(const FString& file);
  // Shows a folder in the desktop's file manager; for a file, its folder.
  static bool ExploreFolder(const FString& path);
  // Opens an http or https address in the default browser. Any other scheme,
  // and addresses with spaces or control characters, are refused.
  static bool LaunchURL(const FString& url, FString* outError = nullptr);
  static bool IsLaunchableURL(std::string_view url);

  // Full path of an executable found on PATH, or empty. Empty PATH entries
  // (which would mean the current folder) are skipped.
  static FString FindProgramOnPath(std::string_view name);

  // The private per-user temporary folder, ending with "/"; made once per
  // process (see FUserTempDirectory). Empty when no private folder could be made.
  static const FString& UserTempDir();
};
