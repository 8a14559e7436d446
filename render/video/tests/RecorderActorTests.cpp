/*
 * Drives the live and the single-frame recorder actors through a real engine loop and reads the
 * finished files back. The fixture brings up a loop with a test viewport client that paints the
 * frames, and a watcher actor notes the deltas that the world hands out. The tests stop or destroy
 * a recorder before reading its file, because the movie is complete only once it is closed. The
 * engine's custom time step is checked as well, since it is shared by whatever runs in the loop.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "engine/core/App.h"
#include "engine/core/tests/TempDir.h"
#include "engine/framework/Canvas.h"
#include "engine/framework/Engine.h"
#include "engine/framework/EngineLoop.h"
#include "engine/framework/GameViewportClient.h"
#include "engine/framework/World.h"
#include "render/video/SingeFrameRecorderCustomTimeStep.h"
#include "render/video/SingleFrameRecorderActor.h"
#include "render/video/VideoRecorderActor.h"
#include "render/video/tests/MovieReadBack.h"

namespace {

using kelvo::test::ReadMovie;

// Fills each frame with a shade that moves with the game clock.
class URecorderTestViewportClient : public UGameViewportClient {
  KELVO_CLASS(URecorderTestViewportClient, UGameViewportClient)
 public:
  int32 Draws = 0;
  FIntPoint LastCanvasSize;
  void Draw(FViewport* InViewport, FCanvas* SceneCanvas) override {
    (void)InViewport;
    ++Draws;
    LastCanvasSize = SceneCanvas->GetSize();
    // At 0.5 s the shade is 30 and the frame FColor(30, 64, 225); the remainder keeps the shade
    // within a byte, starting again at 0 after 256/60 s.
    const auto Shade = static_cast<uint8>(static_cast<int64>(FApp::GetCurrentTime() * 60) % 256);
    SceneCanvas->Clear(FColor(Shade, 64, 255 - Shade));
  }
};
KELVO_IMPLEMENT_CLASS(URecorderTestViewportClient, "RecorderTestViewportClient", "/Script/VideoRecorderTests")

// Notes the delta of every world tick.
class ADeltaWatcher : public AActor {
  KELVO_CLASS(ADeltaWatcher, AActor)
 public:
  ADeltaWatcher() { PrimaryActorTick.bCanEverTick = true; }
  std::vector<float> Deltas;
  void Tick(float DeltaSeconds) override { Deltas.push_back(DeltaSeconds); }
};
KELVO_IMPLEMENT_CLASS(ADeltaWatcher, "DeltaWatcher", "/Script/VideoRecorderTests")

class RecorderActorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FEngineLoopConfig Config;
    Config.GameViewportClientClass = URecorderTestViewportClient::StaticClass();
    // Unlike the rates the recorders are given (24, 30 and 10 per second), so a tick's length
    // tells whose step is in force.
    Config.FixedDeltaSeconds = 1.0 / 60.0;
    FString Error;
    ASSERT_TRUE(Loop.Init(Config, &Error)) << Error;
    World = Loop.GetWorld();
    // The cast holds because the loop was configured with this class above.
    Client = static_cast<URecorderTestViewportClient*>(Loop.GetEngine()->GameViewport);
    Client->SetViewportSize(FVector2D(96, 64));
  }
  void TearDown() override { Loop.Exit(); }

  FEngineLoop Loop;
  UWorld* World = nullptr;
  URecorderTestViewportClient* Client = nullptr;
  FTempDir Dir;
};

TEST_F(RecorderActorTest, TheLiveRecorderTakesOneFrameOfTheWindowPerEngineFrame) {
  auto* Recorder = World->SpawnActor<AVideoRecorderActor>();
  ASSERT_NE(Recorder, nullptr);
  EXPECT_FALSE(Recorder->IsRecording());
  EXPECT_TRUE(Recorder->StopRecording()) << "stopping a recorder that does not record is fine";

  // Reflected, as the content calls it.
  const auto Started = Recorder->CallFunctionByName<bool(FString)>("StartRecording", FString(Dir / "live.mp4"));
  ASSERT_TRUE(Started.value_or(false));
  EXPECT_TRUE(Recorder->CallFunctionByName<bool()>("IsRecording").value_or(false));
  for (int I = 0; I < 10; ++I) Loop.Tick();
  // A resized window gives frames of another size: they are skipped, the file goes on.
  Client->SetViewportSize(FVector2D(48, 32));
  // These three ticks add nothing to the file: 10 before and 5 after make the 15 frames expected
  // below.
  for (int I = 0; I < 3; ++I) Loop.Tick();
  Client->SetViewportSize(FVector2D(96, 64));
  for (int I = 0; I < 5; ++I) Loop.Tick();
  EXPECT_TRUE(Recorder->StopRecording());
  EXPECT_FALSE(Recorder->IsRecording());

  const auto Movie = ReadMovie(Dir / "live.mp4");
  ASSERT_TRUE(Movie);
  EXPECT_EQ(Movie->Width, 96);
  EXPECT_EQ(Movie->Height, 64);
  EXPECT_EQ(Movie->FrameCount, 15);
  // Compared as a product, so 30/1 and an unreduced 60/2 both pass.
  EXPECT_EQ(Movie->FrameRateNum, 30 * Movie->FrameRateDen);
  EXPECT_NEAR(Movie->DurationSeconds, 15.0 / 30, 1.5 / 30);
}

TEST_F(RecorderActorTest, TheLiveRecorderClosesItsFileWhenPlayEnds) {
  auto* Recorder = World->SpawnActor<AVideoRecorderActor>();
  ASSERT_TRUE(Recorder->StartRecording(Dir / "ended.mp4"));
  for (int I = 0; I < 4; ++I) Loop.Tick();
  // Nobody calls StopRecording here; ending the actor's play has to close the file before it is
  // read.
  Recorder->Destroy();
  const auto Movie = ReadMovie(Dir / "ended.mp4");
  ASSERT_TRUE(Movie) << "the trailer is written when the actor leaves";
  EXPECT_EQ(Movie->FrameCount, 4);
}

TEST_F(RecorderActorTest, RecordersOutsideAWorldOrWithoutAFileRecordNothing) {
  // Made outside any world: there is no game viewport to record.
  auto* Loose = NewObject<AVideoRecorderActor>(GetTransientPackage());
  EXPECT_FALSE(Loose->StartRecording(Dir / "loose.mp4"));
  auto* LooseSingle = NewObject<ASingleFrameRecorderActor>(GetTransientPackage());
  EXPECT_FALSE(LooseSingle->StartRecording(Dir / "loose.mp4", 64, 48, 24));
  // A start refused for want of a world must not leave a time step behind, unlike one that fails
  // at opening the file.
  EXPECT_EQ(Loop.GetEngine()->GetCustomTimeStep(), nullptr) << "a refused start changes nothing";
  EXPECT_FALSE(std::filesystem::exists(Dir / "loose.mp4"));

  auto* Recorder = World->SpawnActor<AVideoRecorderActor>();
  EXPECT_FALSE(Recorder->StartRecording(Dir / "movie.unknownext"));
  EXPECT_FALSE(Recorder->IsRecording());
  // The recorder still ticks after the refused start and has to get by with a closed encoder.
  Loop.Tick();
}

TEST_F(RecorderActorTest, TheSingleFrameRecorderStepsTheClockByOneFramePeriod) {
  auto* Watcher = World->SpawnActor<ADeltaWatcher>();
  auto* Recorder = World->SpawnActor<ASingleFrameRecorderActor>();
  EXPECT_FALSE(Recorder->RecordFrame()) << "nothing to record into before StartRecording";

  const auto Started = Recorder->CallFunctionByName<bool(FString, int32, int32, int32)>(
      "StartRecording", FString(Dir / "single.mp4"), int32(64), int32(48), int32(24));
  ASSERT_TRUE(Started.value_or(false));
  ASSERT_NE(Cast<USingeFrameRecorderCustomTimeStep>(Loop.GetEngine()->GetCustomTimeStep()), nullptr);
  // Taken after the start, so only the twelve ticks below are measured.
  const double Start = FApp::GetCurrentTime();
  Watcher->Deltas.clear();
  for (int I = 0; I < 12; ++I) {
    Loop.Tick();
    EXPECT_TRUE(Recorder->CallFunctionByName<bool()>("RecordFrame").value_or(false)) << I;
  }
  // Twelve steps of 1/24 s are 0.5 s; the engine's own 1/60 s would give 0.2 s.
  EXPECT_NEAR(FApp::GetCurrentTime() - Start, 12.0 / 24, 1e-9);
  ASSERT_EQ(Watcher->Deltas.size(), 12u);
  for (const float Delta : Watcher->Deltas) EXPECT_NEAR(Delta, 1.0 / 24, 1e-6);
  EXPECT_EQ(Client->LastCanvasSize, FIntPoint(64, 48)) << "drawn at the recording's size, not the window's";

  EXPECT_TRUE(Recorder->StopRecording());
  EXPECT_EQ(Loop.GetEngine()->GetCustomTimeStep(), nullptr);
  EXPECT_FALSE(Recorder->RecordFrame());
  // Emptied so that the one delta below belongs to the tick after the stop.
  Watcher->Deltas.clear();
  Loop.Tick();
  ASSERT_EQ(Watcher->Deltas.size(), 1u);
  EXPECT_NEAR(Watcher->Deltas[0], 1.0 / 60, 1e-6) << "the engine's own step is back";

  const auto Movie = ReadMovie(Dir / "single.mp4");
  ASSERT_TRUE(Movie);
  EXPECT_EQ(Movie->Width, 64);
  EXPECT_EQ(Movie->Height, 48);
  EXPECT_EQ(Movie->FrameCount, 12);
  EXPECT_EQ(Movie->FrameRateNum, 24 * Movie->FrameRateDen);
}

TEST_F(RecorderActorTest, TheSingleFrameRecorderLetsGoOfTheClockWhenPlayEnds) {
  struct FCase {
    const char* Label;
    const char* FileName;
    int32 Width;
    bool bOpens;
  };
  const FCase Cases[] = {
      {"a recording", "a.mp4", 64, true},
      // The time step stays installed after a failed open, until play ends.
      {"an odd size", "b.mp4", 63, false},
  };
  // Each case leaves the engine without a custom time step, so the next starts from the same
  // state.
  for (const FCase& Case : Cases) {
    auto* Recorder = World->SpawnActor<ASingleFrameRecorderActor>();
    EXPECT_EQ(Recorder->StartRecording(Dir / Case.FileName, Case.Width, 48, 30), Case.bOpens) << Case.Label;
    // Expected in both cases, so the time step does not tell whether the file was opened.
    EXPECT_NE(Loop.GetEngine()->GetCustomTimeStep(), nullptr) << Case.Label;
    Recorder->Destroy();
    // Ending play must give the clock back whether or not a file was open.
    EXPECT_EQ(Loop.GetEngine()->GetCustomTimeStep(), nullptr) << Case.Label;
    EXPECT_EQ(std::filesystem::exists(Dir / Case.FileName), Case.bOpens) << Case.Label;
  }
}

TEST_F(RecorderActorTest, ASecondStartReplacesTheFirstRecording) {
  auto* Recorder = World->SpawnActor<ASingleFrameRecorderActor>();
  ASSERT_TRUE(Recorder->StartRecording(Dir / "first.mp4", 64, 48, 30));
  // No tick in between: each RecordFrame call adds a frame by itself.
  for (int I = 0; I < 3; ++I) Recorder->RecordFrame();
  ASSERT_TRUE(Recorder->StartRecording(Dir / "second.mp4", 32, 24, 10));
  // One tick passes first, so the measured one runs wholly under the second recording's step.
  Loop.Tick();
  const double Before = FApp::GetCurrentTime();
  Loop.Tick();
  // The first recording's 30 per second would give about 0.033 s here.
  EXPECT_NEAR(FApp::GetCurrentTime() - Before, 0.1, 1e-9) << "the second recording's rate";
  for (int I = 0; I < 5; ++I) Recorder->RecordFrame();
  Recorder->StopRecording();
  const auto First = ReadMovie(Dir / "first.mp4");
  const auto Second = ReadMovie(Dir / "second.mp4");
  ASSERT_TRUE(First) << "the first file was closed properly";
  ASSERT_TRUE(Second);
  EXPECT_EQ(First->FrameCount, 3);
  EXPECT_EQ(Second->FrameCount, 5);
  EXPECT_EQ(Second->Width, 32);
}

}  // namespace
