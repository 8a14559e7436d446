/*
 * Runs real programs such as printf, sh and head, and fake ones found through PATH, to check how
 * processes are started and reported. The first tests cover arguments, exit status, time limit and
 * output cap; the later ones cover the search on PATH and what is handed to xdg-open. Launches
 * return before the opened program has finished, so those tests wait for the argument file that
 * the fake one writes.
 */
#include <gtest/gtest.h>

#include "engine/core/FileHelper.h"
#include "engine/core/FileManager.h"
#include "engine/core/Paths.h"
#include "engine/core/testing/ScopedEnv.h"
#include "engine/core/tests/TempDir.h"
#include "engine/platform/PlatformProcess.h"
#include "engine/platform/tests/FakeProgram.h"

using kelvo::test::FScopedEnv;

using namespace std::chrono_literals;

TEST(PlatformProcess, ArgumentsReachTheProgramLiterally) {
  const std::vector<FString> args = {
      "a; echo injected", "$(id)", "`id`", "x | y > z && w", "*", "'single' \"double\"",
      "back\\slash",      "-n",    "",     "$HOME ~ %s",
  };
  // printf repeats its format until the arguments run out, so each argument comes back on its own
  // line and the empty one as an empty line. The format holds a backslash and an 'n', which printf
  // itself turns into the newline.
  std::vector<FString> printfArgs{"%s\\n"};
  printfArgs.insert(printfArgs.end(), args.begin(), args.end());
  const FProcessRunResult result = FPlatformProcess::Run("printf", printfArgs);
  ASSERT_TRUE(result.Succeeded());
  FString expected;
  for (const FString& a : args) expected += a + "\n";
  EXPECT_EQ(result.StdOut, expected);
}

TEST(PlatformProcess, ReportsStartExitStatusAndTimeOut) {
  const FProcessRunResult exited = FPlatformProcess::Run("sh", {"-c", "exit 3"});
  EXPECT_TRUE(exited.bStarted);
  EXPECT_FALSE(exited.bTimedOut);
  EXPECT_EQ(exited.ExitCode, 3);
  // A program that ran and ended by itself has still not succeeded unless its status is 0.
  EXPECT_FALSE(exited.Succeeded());

  const FProcessRunResult missing = FPlatformProcess::Run("kelvo-no-such-program", {});
  EXPECT_FALSE(missing.bStarted);

  // A NUL would cut the argument short where the program sees it.
  EXPECT_FALSE(FPlatformProcess::Run("printf", {FString("a\0b", 3)}).bStarted);
  EXPECT_FALSE(FPlatformProcess::Run("", {}).bStarted);

  FProcessRunOptions options;
  options.Timeout = 100ms;
  const FProcessRunResult slow = FPlatformProcess::Run("sleep", {"30"}, options);
  EXPECT_TRUE(slow.bStarted);
  EXPECT_TRUE(slow.bTimedOut);
  // A run stopped by the time limit has no exit status of its own, so -1 is reported.
  EXPECT_EQ(slow.ExitCode, -1);
}

TEST(PlatformProcess, OutputIsCappedAndALeftoverChildDoesNotHoldTheRun) {
  FProcessRunOptions capped;
  capped.MaxOutputBytes = 1000;
  const FProcessRunResult big = FPlatformProcess::Run("head", {"-c", "200000", "/dev/zero"}, capped);
  // Success beside a truncated result means that head could write all 200000 bytes: what exceeds
  // the cap is read and dropped. Closing the pipe at 1000 bytes would have ended head with a
  // signal.
  EXPECT_TRUE(big.Succeeded());
  EXPECT_EQ(big.StdOut.size(), 1000u);
  EXPECT_TRUE(big.bOutputTruncated);

  // The child exits at once but leaves a process that keeps the pipe open.
  const FProcessRunResult left = FPlatformProcess::Run("sh", {"-c", "sleep 3 & echo done"});
  EXPECT_TRUE(left.Succeeded());
  EXPECT_EQ(left.StdOut, "done\n");
}

TEST(PlatformProcess, FindsProgramsOnPathOnly) {
  EXPECT_FALSE(FPlatformProcess::FindProgramOnPath("sh").empty());
  EXPECT_TRUE(FPlatformProcess::FindProgramOnPath("kelvo-no-such-program").empty());
  // A name containing a slash is a path, not a program name, and is refused even if it would lead
  // somewhere.
  EXPECT_TRUE(FPlatformProcess::FindProgramOnPath("../bin/sh").empty());
  EXPECT_TRUE(FPlatformProcess::FindProgramOnPath("").empty());

  FTempDir dir;
  WriteFakeProgram(dir.Get(), "kelvo-fake");
  // The search has to get past a relative entry and an empty one, which by tradition means the
  // current folder, before it reaches the absolute folder with the program.
  const FScopedEnv path("PATH", "relative/entry::" + dir.Get());
  EXPECT_EQ(FPlatformProcess::FindProgramOnPath("kelvo-fake"), FPaths::Combine(dir.Get(), "kelvo-fake"));
}

TEST(PlatformProcess, OnlyWebAddressesAreLaunchable) {
  struct FCase {
    const char* Url;
    bool bLaunchable;
  };
  // The scheme is matched whole and in either case, so "HTTP" passes and "httpsx" does not. Blanks
  // and line breaks are refused, while `$(id)` may stay because the address travels as a single
  // argument.
  const FCase cases[] = {
      {"https://example.com/a?b=c&d=$(id)", true},
      {"HTTP://EXAMPLE.COM", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ftp://example.com", false},
      {"--help", false},
      {"", false},
      {"https://exa mple.com", false},
      {"https://example.com/\n--x", false},
      {"httpsx://example.com", false},
  };
  for (const FCase& c : cases) EXPECT_EQ(FPlatformProcess::IsLaunchableURL(c.Url), c.bLaunchable) << c.Url;

  FString error;
  EXPECT_FALSE(FPlatformProcess::LaunchURL("file:///etc/passwd", &error));
  EXPECT_FALSE(error.empty());
}

TEST(PlatformProcess, LaunchesGoThroughXdgOpenWithOneArgument) {
  FTempDir dir;
  const FString fake = WriteFakeProgram(dir.Get(), "xdg-open");
  // The test folder comes first so that the fake xdg-open is found before a real one. The system
  // folders must stay, since the script itself calls mv and cat.
  const FScopedEnv path("PATH", dir.Get() + ":/usr/bin:/bin");

  const FString url = "https://example.com/?q=$(id)&x=;rm|`x`>y";
  ASSERT_TRUE(FPlatformProcess::LaunchURL(url));
  EXPECT_EQ(ReadFakeProgramArgs(fake, /*bWait=*/true), std::vector<FString>{url});

  const FString file = dir / "model file.glb";
  ASSERT_TRUE(FFileHelper::SaveStringToFile("x", file));
  // Without this the wait below would end at once on the arguments left by the previous launch.
  IFileManager::Get().Delete(fake + ".args");
  ASSERT_TRUE(FPlatformProcess::ExploreFolder(file));
  // Given a file, ExploreFolder opens the folder that contains it.
  EXPECT_EQ(ReadFakeProgramArgs(fake, true), std::vector<FString>{FPaths::GetPath(file)});

  IFileManager::Get().Delete(fake + ".args");
  ASSERT_TRUE(FPlatformProcess::LaunchFileInDefaultExternalApplication(file));
  EXPECT_EQ(ReadFakeProgramArgs(fake, true), std::vector<FString>{file});

  EXPECT_FALSE(FPlatformProcess::LaunchFileInDefaultExternalApplication(dir / "missing.glb"));
  EXPECT_FALSE(FPlatformProcess::ExploreFolder(dir / "missing"));
}
