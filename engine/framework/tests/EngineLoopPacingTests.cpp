// The paced engine loop sleeps between frames, wakes for posted work and
// runs flat out while something (a render) asks for full speed.

#include <gtest/gtest.h>

#include <time.h>

#include <chrono>
#include <thread>

#include "engine/framework/EngineLoop.h"
#include "engine/framework/FullSpeedTicks.h"
#include "engine/framework/GameThreadQueue.h"

namespace {

double ThreadCpuSeconds() {
  timespec Now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &Now);
  return static_cast<double>(Now.tv_sec) + static_cast<double>(Now.tv_nsec) * 1e-9;
}

double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct EngineLoopPacingTest : ::testing::Test {
  FEngineLoop Loop;
  void StartPaced(double FrameSeconds) {
    FEngineLoopConfig Config;
    Config.bRealTimePacing = true;
    Config.FixedDeltaSeconds = FrameSeconds;
    FString Error;
    ASSERT_TRUE(Loop.Init(Config, &Error)) << Error;
  }
  void TearDown() override { Loop.Exit(); }
};

// A probe, not a timing: the game thread's CPU time over the wall time of
// half a second of idle frames. Flat out it is close to 1.
TEST_F(EngineLoopPacingTest, AnIdleLoopSleepsBetweenFrames) {
  StartPaced(1.0 / 60.0);
  const double Cpu = ThreadCpuSeconds();
  const double Wall = WallSeconds();
  for (int Frame = 0; Frame < 30; ++Frame) Loop.Tick();
  const double CpuUsed = ThreadCpuSeconds() - Cpu;
  const double WallUsed = WallSeconds() - Wall;
  ASSERT_GT(WallUsed, 0.0);
  EXPECT_LT(CpuUsed / WallUsed, 0.5) << CpuUsed << " s of CPU in " << WallUsed << " s";
}

// Frames of ten seconds: a tick that waited its whole frame would take ten.
constexpr double kLongFrameSeconds = 10.0;
constexpr double kFarBelowOneFrame = 5.0;

TEST_F(EngineLoopPacingTest, WorkPostedToTheGameThreadWakesTheLoop) {
  StartPaced(kLongFrameSeconds);
  bool bRan = false;
  std::thread Worker([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    FGameThreadQueue::Get().Post([&] { bRan = true; });
  });
  const double Wall = WallSeconds();
  Loop.Tick();  // waits for its next frame; the post cuts the wait short
  Worker.join();
  EXPECT_LT(WallSeconds() - Wall, kFarBelowOneFrame);
  FGameThreadQueue::Get().Drain();
  EXPECT_TRUE(bRan);
}

TEST_F(EngineLoopPacingTest, FullSpeedRequestsSkipTheWait) {
  StartPaced(kLongFrameSeconds);
  FFullSpeedTicks::Add();
  const double Wall = WallSeconds();
  for (int Frame = 0; Frame < 3; ++Frame) Loop.Tick();
  FFullSpeedTicks::Remove();
  EXPECT_LT(WallSeconds() - Wall, kFarBelowOneFrame);
  EXPECT_FALSE(FFullSpeedTicks::IsWanted());
  FFullSpeedTicks::Remove();  // an extra release never goes below none
  EXPECT_FALSE(FFullSpeedTicks::IsWanted());
}

}  // namespace
