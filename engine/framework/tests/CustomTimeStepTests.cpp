/*
 * Checks who advances the application clock each frame: the engine loop with its fixed step, or a
 * custom time step installed on the engine. A test time step counts its calls and either sets the
 * clock itself or hands the frame back, and a ticking actor records the delta the world received.
 * OneFrame ties these together by running one loop tick and returning the clock's advance with the
 * actor's latest delta, so both can be compared in one line.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/App.h"
#include "engine/framework/CustomTimeStep.h"
#include "engine/framework/Engine.h"
#include "engine/framework/EngineLoop.h"
#include "engine/framework/World.h"

namespace {

// Sets the clock to a chosen step, or lets the engine do it.
class UTestTimeStep : public UEngineCustomTimeStep {
  KELVO_CLASS(UTestTimeStep, UEngineCustomTimeStep)
 public:
  bool bAcceptInitialize = true;
  bool bLetEngineStep = false;
  double Step = 0.25;
  int32 Updates = 0;
  int32 Shutdowns = 0;
  bool Initialize(UGameEngine*) override { return bAcceptInitialize; }
  void Shutdown(UGameEngine*) override { ++Shutdowns; }
  bool UpdateTimeStep(UGameEngine*) override {
    ++Updates;
    // The return value tells the loop who steps: true leaves this frame's step to the loop, false
    // means the clock and the delta have been set here.
    if (bLetEngineStep) return true;
    // Counting on from the last time makes the advance over a frame exactly Step.
    FApp::SetCurrentTime(FApp::GetLastTime() + Step);
    FApp::SetDeltaTime(Step);
    return false;
  }
  ECustomTimeStepSynchronizationState GetSynchronizationState() const override {
    return ECustomTimeStepSynchronizationState::Synchronized;
  }
};
KELVO_IMPLEMENT_CLASS(UTestTimeStep, "TestTimeStep", "/Script/FrameworkTests")

class ATickDeltas : public AActor {
  KELVO_CLASS(ATickDeltas, AActor)
 public:
  ATickDeltas() { PrimaryActorTick.bCanEverTick = true; }
  std::vector<float> Deltas;
  void Tick(float DeltaSeconds) override { Deltas.push_back(DeltaSeconds); }
};
KELVO_IMPLEMENT_CLASS(ATickDeltas, "TickDeltas", "/Script/FrameworkTests")

class CustomTimeStepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FEngineLoopConfig Config;
    // 0.5 and the time step's 0.25 are exact in binary, as double and as float, which lets the
    // tests compare pairs with plain equality.
    Config.FixedDeltaSeconds = 0.5;
    ASSERT_TRUE(Loop.Init(Config));
    Engine = Loop.GetEngine();
    Ticks = Loop.GetWorld()->SpawnActor<ATickDeltas>();
  }
  void TearDown() override { Loop.Exit(); }
  // The clock's advance and the world's delta over one frame.
  std::pair<double, float> OneFrame() {
    const double Before = FApp::GetCurrentTime();
    Loop.Tick();
    // Deltas.back() needs at least one entry, so the spawned actor must have ticked during the
    // frame just run.
    return {FApp::GetCurrentTime() - Before, Ticks->Deltas.back()};
  }

  FEngineLoop Loop;
  UGameEngine* Engine = nullptr;
  ATickDeltas* Ticks = nullptr;
};

TEST_F(CustomTimeStepTest, TheLoopStepsTheClockUnlessAnInstalledTimeStepDoes) {
  EXPECT_EQ(OneFrame(), std::make_pair(0.5, 0.5f)) << "the loop's own step";

  auto* Step = NewObject<UTestTimeStep>(Engine);
  ASSERT_TRUE(Engine->SetCustomTimeStep(Step));
  EXPECT_EQ(OneFrame(), std::make_pair(0.25, 0.25f)) << "the time step's";
  Step->bLetEngineStep = true;
  EXPECT_EQ(OneFrame(), std::make_pair(0.5, 0.5f)) << "handed back to the loop";
  // The time step was asked in both frames, including the one it handed back.
  EXPECT_EQ(Step->Updates, 2);

  ASSERT_TRUE(Engine->SetCustomTimeStep(nullptr));
  EXPECT_EQ(Step->Shutdowns, 1);
  OneFrame();
  EXPECT_EQ(Step->Updates, 2) << "a removed time step is not asked again";
}

TEST_F(CustomTimeStepTest, ARefusedOrDestroyedTimeStepIsNotUsed) {
  auto* First = NewObject<UTestTimeStep>(Engine);
  ASSERT_TRUE(Engine->SetCustomTimeStep(First));
  auto* Refusing = NewObject<UTestTimeStep>(Engine);
  Refusing->bAcceptInitialize = false;
  // The old time step is shut down before the outcome for the new one matters, so a refusal leaves
  // none installed and the loop uses its own step.
  EXPECT_FALSE(Engine->SetCustomTimeStep(Refusing));
  EXPECT_EQ(First->Shutdowns, 1) << "the previous one is shut down all the same";
  EXPECT_EQ(Engine->GetCustomTimeStep(), nullptr);

  auto* Doomed = NewObject<UTestTimeStep>(Engine);
  ASSERT_TRUE(Engine->SetCustomTimeStep(Doomed));
  // Marking alone is enough: the engine stops returning the object before any collection has run,
  // and the next frame falls back to the loop's 0.5.
  Doomed->MarkAsGarbage();
  EXPECT_EQ(Engine->GetCustomTimeStep(), nullptr);
  EXPECT_EQ(OneFrame(), std::make_pair(0.5, 0.5f));
}

}  // namespace
