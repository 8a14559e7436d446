/*
 * Checks the text and timing of render progress lines, and that inert console variables accept
 * values. A frame starts with BeginFrame, then passes report through PassProgress or PassFinished,
 * which return a line or an empty string. Time is an argument, so the tests step through seconds
 * without sleeping.
 */
#include "engine/renderer/RenderProgress.h"

#include <gtest/gtest.h>

#include <chrono>

#include "engine/core/ConsoleManager.h"
#include "engine/renderer/RendererConsoleVariables.h"

namespace kelvo::renderer {
namespace {

using namespace std::chrono_literals;
using FClock = FRenderProgress::FClock;

TEST(RenderProgress, LinesCountPassesFromOneAndEstimateTheTimeLeft) {
  struct FCase {
    int32 Pass, Passes;
    float Fraction;
    double Elapsed;
    bool bFinished;
    const char* Line;
  };
  // The estimate scales the elapsed time by work left over work done. Half of the second of 4
  // passes makes 1.5 passes in 3.0 s, so the other 2.5 take 5.0 s. With nothing done there is no
  // rate, and the estimate is dropped.
  const FCase Cases[] = {
      {0, 4, 1.0f, 2.0, true, "PathTracer: sample pass 1 of 4, 2.0 s elapsed, about 6.0 s left"},
      {1, 4, 0.5f, 3.0, false, "PathTracer: sample pass 2 of 4, 50% done, 3.0 s elapsed, about 5.0 s left"},
      {3, 4, 1.0f, 8.0, true, "PathTracer: sample pass 4 of 4, 8.0 s elapsed, done"},
      {0, 1, 0.0f, 0.5, false, "PathTracer: sample pass 1 of 1, 0% done, 0.5 s elapsed"},
      // Out-of-range input is clamped, never divided by.
      {7, 0, 2.0f, -1.0, true, "PathTracer: sample pass 1 of 1, 0.0 s elapsed, done"},
  };
  for (const FCase& C : Cases)
    EXPECT_EQ(FRenderProgress::FormatLine("PathTracer", C.Pass, C.Passes, C.Fraction, C.Elapsed, C.bFinished), C.Line);
}

TEST(RenderProgress, ALongFramePrintsAtMostOneLinePerIntervalAndItsEnd) {
  FRenderProgress Progress("FinalImage", 2s);
  const FClock::time_point T0{};
  Progress.BeginFrame(3, T0);
  EXPECT_TRUE(Progress.PassProgress(0, 0.5f, T0 + 1s).empty()) << "too soon";
  EXPECT_FALSE(Progress.PassProgress(0, 0.9f, T0 + 2s).empty());
  EXPECT_TRUE(Progress.PassFinished(0, T0 + 3s).empty()) << "a second after the last line";
  // The last line came at 2 s, so the interval has passed again. Two passes took 5.0 s, which
  // leaves 2.5 s for the third.
  EXPECT_EQ(Progress.PassFinished(1, T0 + 5s), "FinalImage: sample pass 2 of 3, 5.0 s elapsed, about 2.5 s left");
  EXPECT_EQ(Progress.PassFinished(2, T0 + 6s), "FinalImage: sample pass 3 of 3, 6.0 s elapsed, done")
      << "the end of a long frame always shows";
}

TEST(RenderProgress, AQuickFramePrintsNothing) {
  FRenderProgress Progress("FinalImage", 2s);
  const FClock::time_point T0{};
  Progress.BeginFrame(2, T0);
  EXPECT_TRUE(Progress.PassFinished(0, T0 + 100ms).empty());
  // The whole frame is shorter than the interval, so even its closing line is held back.
  EXPECT_TRUE(Progress.PassFinished(1, T0 + 200ms).empty());
}

TEST(RendererConsoleVariables, GpuRendererVariablesAreAcceptedAndSayTheyDoNothing) {
  RegisterInertConsoleVariables();
  RegisterInertConsoleVariables();  // twice is harmless
  // An empty list would skip the loop and pass with nothing tested.
  ASSERT_FALSE(InertConsoleVariableNames().empty());
  for (const char* Name : InertConsoleVariableNames()) {
    IConsoleVariable* Variable = IConsoleManager::Get().FindConsoleVariable(Name);
    ASSERT_NE(Variable, nullptr) << Name;
    EXPECT_NE(Variable->GetHelp().find("no effect"), FString::npos) << Name;
    Variable->Set(1.0f, ECVF_SetByConsole);
    EXPECT_EQ(Variable->GetFloat(), 1.0f) << Name;
  }
}

}  // namespace
}  // namespace kelvo::renderer
