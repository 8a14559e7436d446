/*
 * Checks how stop signals and the file-size limit act on a whole process, using forked children.
 * InChild installs the handlers, runs the body and turns its bool into exit code 0 or 1, because a
 * failed EXPECT in the child would not reach the parent's results. The parent then reads the wait
 * status to tell a normal exit from death by a signal.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "engine/core/OutputFile.h"
#include "engine/core/StopSignals.h"
#include "engine/core/tests/TempDir.h"

namespace {

// The stop note is one-way and process-wide: each case runs in a child of its own.
// Its wait status.
int InChild(const std::function<bool()>& Body) {
  // The child leaves through _exit and never returns into the test, where its copy of FTempDir
  // would delete the folder the parent still checks.
  const pid_t Pid = ::fork();
  if (Pid == 0) {
    kelvo::signals::InstallStopHandlers();
    ::_exit(Body() ? 0 : 1);
  }
  int Status = 0;
  ::waitpid(Pid, &Status, 0);
  return Status;
}

std::vector<std::string> Names(const FString& Folder) {
  std::vector<std::string> Out;
  for (const auto& Entry : std::filesystem::directory_iterator(Folder)) Out.push_back(Entry.path().filename());
  return Out;
}

// Comparing the whole list of names means that a leftover temporary file fails this as surely as a
// changed render.
bool OnlyThePreviousRender(const FString& Folder) {
  std::ifstream In(Folder + "/out.png");
  std::string Text;
  std::getline(In, Text);
  return Names(Folder) == std::vector<std::string>{"out.png"} && Text == "previous render";
}

TEST(StopSignalsTest, AStopRequestEndsAWriteAndLeavesNoTemporaryFile) {
  for (const int Signal : {SIGTERM, SIGINT}) {
    FTempDir Dir;
    std::ofstream(Dir / "out.png") << "previous render";
    const FString Folder = Dir.Get();
    const int Status = InChild([&] {
      if (kelvo::signals::StopSignal() != 0) return false;
      ::raise(Signal);
      // raise returns only after the handler has run, so the request is already noted here, before
      // the write of 3 MiB begins.
      if (kelvo::signals::StopSignal() != Signal) return false;
      FString Error;
      const bool bWritten = kelvo::file::WriteOutputFile(Folder + "/out.png", std::vector<uint8>(3 << 20, 1), Error);
      return !bWritten && Error.find("stopped by a signal") != FString::npos && OnlyThePreviousRender(Folder);
    });
    EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << "signal " << Signal << ", status " << Status;
    EXPECT_TRUE(OnlyThePreviousRender(Folder));
  }
}

TEST(StopSignalsTest, ASecondRequestEndsTheProcessAtOnce) {
  for (const int Signal : {SIGTERM, SIGINT}) {
    const int Status = InChild([Signal] {
      ::raise(Signal);
      ::raise(Signal);
      return true;
    });
    // Had the second raise been survived, the body would return true and the child would exit with
    // 0, which WIFSIGNALED rejects.
    EXPECT_TRUE(WIFSIGNALED(Status) && WTERMSIG(Status) == Signal) << "signal " << Signal << ", status " << Status;
  }
}

TEST(StopSignalsTest, AWritePastTheFileSizeLimitFailsWithItsReasonInsteadOfKilling) {
  FTempDir Dir;
  std::ofstream(Dir / "out.png") << "previous render";
  const FString Folder = Dir.Get();
  const int Status = InChild([&] {
    rlimit Small{};
    ::getrlimit(RLIMIT_FSIZE, &Small);
    // The limit ends with the child, so nothing is restored. The body leaves SIGXFSZ alone; its
    // default action would show up as a signalled status.
    Small.rlim_cur = 64;
    if (::setrlimit(RLIMIT_FSIZE, &Small) != 0) return false;
    FString Error;
    const bool bWritten = kelvo::file::WriteOutputFile(Folder + "/out.png", std::vector<uint8>(4096, 7), Error);
    return !bWritten && Error.find("File too large") != FString::npos && OnlyThePreviousRender(Folder);
  });
  EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << "status " << Status;
}

}  // namespace
