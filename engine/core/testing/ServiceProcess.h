#pragma once
// A local service double run for a test: started without a shell in a
// folder of its own, with its standard input on a pipe (the services end
// when it closes, so none outlives the test process) and the first line it
// prints read back (its port). Stopped and its folder removed with the object.

#include <filesystem>
#include <string>
#include <vector>

#include <sys/types.h>

namespace kelvo::test {

class FServiceProcess {
 public:
  // `Name` names the folder: <temp>/kelvo-<Name>-<pid>-<n>, made empty.
  explicit FServiceProcess(const std::string& Name);
  ~FServiceProcess();
  FServiceProcess(const FServiceProcess&) = delete;
  FServiceProcess& operator=(const FServiceProcess&) = delete;

  const std::filesystem::path& Folder() const { return WorkFolder; }
  // Runs Args[0] (looked up in PATH) with ExtraEnv added to this process's
  // environment, and waits for its first line; false with an empty line when
  // it could not start or printed nothing in time.
  bool Start(std::vector<std::string> Args, const std::vector<std::string>& ExtraEnv = {});
  const std::string& FirstLine() const { return Line; }

 private:
  std::filesystem::path WorkFolder;
  std::string Line;
  pid_t Pid = -1;
  int StdinFd = -1;
};

// Runs a program without a shell and waits for it; true when it exits with 0.
bool RunProgram(std::vector<std::string> Args);

}  // namespace kelvo::test
