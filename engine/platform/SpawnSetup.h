#pragma once
// posix_spawn's attribute and file-action objects for starting a program
// from an argument vector (never through a shell), released on every path.

#include <spawn.h>
#include <sys/types.h>

#include <vector>

#include "engine/core/String.h"

class FSpawnSetup {
 public:
  FSpawnSetup();
  ~FSpawnSetup();
  FSpawnSetup(const FSpawnSetup&) = delete;
  FSpawnSetup& operator=(const FSpawnSetup&) = delete;

  // stdin and stderr from and to /dev/null; stdout to `stdoutFd` or /dev/null.
  // The child gets its own process group (so that ending it ends its children
  // too), an empty signal mask and default handlers.
  bool Prepare(int stdoutFd);
  // The process id, or -1.
  pid_t Spawn(const FString& program, const std::vector<FString>& args);

  // False for an empty program or a NUL inside any argument.
  static bool ArgumentsUsable(const FString& program, const std::vector<FString>& args);

 private:
  posix_spawn_file_actions_t Actions{};
  posix_spawnattr_t Attr{};
  bool bActionsReady = false;
  bool bAttrReady = false;
};
