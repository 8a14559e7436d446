/*
 * Sets up posix_spawn's file actions and attributes, then starts a program with them. The
 * constructor records which of the two objects initialised, so the destructor destroys just those.
 * Prepare has to succeed before Spawn, which passes both objects on as they stand and leaves the
 * ArgumentsUsable check to its caller.
 */
#include "engine/platform/SpawnSetup.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

extern char** environ;

namespace {

bool HasNul(const FString& s) { return s.find('\0') != FString::npos; }

}  // namespace

FSpawnSetup::FSpawnSetup() {
  bActionsReady = posix_spawn_file_actions_init(&Actions) == 0;
  bAttrReady = posix_spawnattr_init(&Attr) == 0;
}

FSpawnSetup::~FSpawnSetup() {
  if (bActionsReady) posix_spawn_file_actions_destroy(&Actions);
  if (bAttrReady) posix_spawnattr_destroy(&Attr);
}

bool FSpawnSetup::Prepare(int stdoutFd) {
  if (!bActionsReady || !bAttrReady) return false;
  if (posix_spawn_file_actions_addopen(&Actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0) != 0) return false;
  if (stdoutFd >= 0) {
    // The duplicate does not inherit close-on-exec, so a pipe end opened with O_CLOEXEC still
    // reaches the program as its stdout.
    if (posix_spawn_file_actions_adddup2(&Actions, stdoutFd, STDOUT_FILENO) != 0) return false;
  } else if (posix_spawn_file_actions_addopen(&Actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0) != 0) {
    return false;
  }
  if (posix_spawn_file_actions_addopen(&Actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0) != 0) return false;

  sigset_t empty, defaults;
  sigemptyset(&empty);
  sigemptyset(&defaults);
  // Ignored signals stay ignored across exec; without this the program would inherit such settings
  // from us.
  for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD, SIGXFSZ}) sigaddset(&defaults, sig);
  if (posix_spawnattr_setsigmask(&Attr, &empty) != 0) return false;
  if (posix_spawnattr_setsigdefault(&Attr, &defaults) != 0) return false;
  // Group 0 makes the child's pid its group id, which FChildProcess::Kill relies on when it
  // signals -Pid.
  if (posix_spawnattr_setpgroup(&Attr, 0) != 0) return false;
  // Attributes set above take effect only through these flags.
  return posix_spawnattr_setflags(&Attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
}

pid_t FSpawnSetup::Spawn(const FString& program, const std::vector<FString>& args) {
  std::vector<FString> storage;
  storage.reserve(args.size() + 1);
  storage.push_back(program);
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  argv.reserve(storage.size() + 1);
  // These pointers reach into storage, which must not change until the spawn returns. Two
  // arguments give four entries: program, both arguments, null.
  for (FString& s : storage) argv.push_back(s.data());
  argv.push_back(nullptr);

  pid_t pid = -1;
  if (posix_spawnp(&pid, program.c_str(), &Actions, &Attr, argv.data(), environ) != 0) return -1;
  return pid;
}

// C strings end at the first NUL, so an argument holding one would arrive cut short.
bool FSpawnSetup::ArgumentsUsable(const FString& program, const std::vector<FString>& args) {
  if (program.empty() || HasNul(program)) return false;
  for (const FString& a : args)
    if (HasNul(a)) return false;
  return true;
}
