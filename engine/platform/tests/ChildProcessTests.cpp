#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <fstream>
#include <thread>

#include "engine/core/FileHelper.h"
#include "engine/core/Paths.h"
#include "engine/core/tests/TempDir.h"
#include "engine/platform/ChildProcess.h"

using namespace std::chrono_literals;

namespace {

// Polls until the program ends; false when it has not within a minute.
bool PollUntilEnded(FChildProcess& child) {
  for (int i = 0; i < 6000; ++i) {
    if (child.Poll()) return true;
    child.WaitForActivity(10ms);
  }
  return false;
}

// Gone, or a zombie left for init to reap: in neither case still running.
bool NotRunning(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  FString line;
  if (!std::getline(stat, line)) return true;
  const auto close = line.rfind(')');
  return close != FString::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

}  // namespace

TEST(ChildProcess, PollingNeverWaitsForTheProgramAndTakesItsOutputWhenItEnds) {
  FTempDir dir;
  const FString go = dir / "go";
  // It waits for the test (at most a minute) and then prints its argument, metacharacters and all.
  const auto child =
      FChildProcess::Start("sh", {"-c",
                                  "n=0; while [ ! -e \"$1\" ] && [ $n -lt 6000 ]; do sleep 0.01; n=$((n+1)); done; "
                                  "printf '%s\\n' \"$2\"; exit 4",
                                  "sh", go, "a; $(id) `x` | y"});
  ASSERT_NE(child, nullptr);
  for (int i = 0; i < 20; ++i) EXPECT_FALSE(child->Poll()) << "the program waits for the test";
  EXPECT_FALSE(child->HasEnded());
  EXPECT_EQ(child->GetExitCode(), -1);
  ASSERT_TRUE(FFileHelper::SaveStringToFile("", go));
  ASSERT_TRUE(PollUntilEnded(*child));
  EXPECT_EQ(child->GetOutput(), "a; $(id) `x` | y\n");
  EXPECT_EQ(child->GetExitCode(), 4);
  EXPECT_FALSE(child->IsOutputTruncated());
  EXPECT_TRUE(child->Poll()) << "ended stays ended";
}

TEST(ChildProcess, DroppingARunningProgramEndsItsGroupAndReapsIt) {
  // The shell prints its child's id, then waits for it.
  auto child = FChildProcess::Start("sh", {"-c", "sleep 120 & echo $!; wait"});
  ASSERT_NE(child, nullptr);
  const pid_t pid = child->GetProcessId();
  for (int i = 0; i < 6000 && child->GetOutput().find('\n') == FString::npos; ++i) {
    EXPECT_FALSE(child->Poll());
    child->WaitForActivity(10ms);
  }
  const pid_t sleeper = pid_t(std::stol(child->GetOutput()));
  child.reset();
  int status = 0;
  EXPECT_EQ(::waitpid(pid, &status, WNOHANG), -1) << "already reaped";
  EXPECT_EQ(errno, ECHILD);
  EXPECT_EQ(::kill(pid, 0), -1);
  // The signal reaches the grandchild at once, its end takes the scheduler a moment.
  bool bEnded = NotRunning(sleeper);
  for (int i = 0; i < 6000 && !bEnded; ++i) {
    std::this_thread::sleep_for(10ms);
    bEnded = NotRunning(sleeper);
  }
  EXPECT_TRUE(bEnded) << "the program's own child ends with it";
}

TEST(ChildProcess, OutputIsCappedAndWhatCannotStartGivesNothing) {
  const auto loud = FChildProcess::Start("sh", {"-c", "head -c 5000 /dev/zero"}, 100);
  ASSERT_NE(loud, nullptr);
  ASSERT_TRUE(PollUntilEnded(*loud));
  EXPECT_EQ(loud->GetOutput().size(), 100u);
  EXPECT_TRUE(loud->IsOutputTruncated());
  EXPECT_EQ(loud->GetExitCode(), 0);

  EXPECT_EQ(FChildProcess::Start("/nonexistent/program", {}), nullptr);
  EXPECT_EQ(FChildProcess::Start("", {}), nullptr);
  EXPECT_EQ(FChildProcess::Start("echo", {FString("a\0b", 3)}), nullptr);
}
