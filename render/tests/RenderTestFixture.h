#pragma once
// A running engine with the hub for render tests: a player pawn at the origin
// looking along +X (the still's camera), a subject square in front of it in
// the subject layer, and the still configuration the content would provide
// (the application's PNG output). The hub's render events are logged.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <utility>
#include <vector>

#include "engine/core/Paths.h"
#include "engine/core/tests/TempDir.h"
#include "engine/framework/Engine.h"
#include "engine/framework/GameplayStatics.h"
#include "engine/framework/Pawn.h"
#include "engine/framework/World.h"
#include "engine/movie_pipeline/MoviePipelineExecutorBase.h"
#include "engine/movie_pipeline/MoviePipelineMasterConfig.h"
#include "engine/movie_pipeline/MoviePipelineQueue.h"
#include "engine/movie_pipeline/MoviePipelineQueueEngineSubsystem.h"
#include "render/pipeline/KelvoMoviePipelineOutput_PNG.h"
#include "render/tests/RenderTestStill.h"
#include "session/KelvoSubsystem.h"
#include "session/tests/KelvoTestEngine.h"

// Its default pawn is a plain APawn: the still's camera cut falls back to the player's view.
class ARenderTestGameMode : public AKelvoGameModeBase {
  KELVO_CLASS(ARenderTestGameMode, AKelvoGameModeBase)
 public:
  ARenderTestGameMode() { DefaultPawnClass = APawn::StaticClass(); }
};

namespace kelvo::test {

class FRenderTestFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Engine.Started()) << Engine.GetStartError();
    Hub = Engine.Hub();
    ASSERT_NE(Hub, nullptr);
    APawn* Pawn = UGameplayStatics::GetPlayerPawn(Engine.GetWorld(), 0);
    ASSERT_NE(Pawn, nullptr);
    Pawn->SetActorLocationAndRotation(FVector(0, 0, 0), FRotator(0, 0, 0));

    StillConfig = NewObject<UMoviePipelineMasterConfig>(Hub);
    StillConfig->FindOrAddSetting<UKelvoMoviePipelineOutput_PNG>();
    Hub->SetDefaultConfigs(StillConfig, nullptr);

    Hub->OnRenderJobsStartFinish.AddLambda([this](bool bStart) { Log.push_back(bStart ? "Start" : "Finish"); });
    Hub->OnCinematicModeChanged.AddLambda([this](bool bOn) { Log.push_back(bOn ? "CinematicOn" : "CinematicOff"); });
    Hub->OnCurrentSceneChanged.AddLambda([this] { Log.push_back("SceneChanged"); });
  }

  AActor* AddSubject(UMaterialInterface* Material = nullptr) { return AddSubjectSquare(*Engine.GetWorld(), Material); }
  FRenderJob Still(const FString& Name, bool bAlpha = false) const { return StillJob(Dir, Name, bAlpha); }
  // Ticks until Done or the frame budget is spent (files are written on other threads).
  // A render still running after MaxFrames gets more time: on a loaded
  // machine its tasks on the thread pool take longer than a frame count allows.
  bool TickUntil(const std::function<bool()>& Done, int32 MaxFrames = 20000) {
    const auto GiveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    for (int32 Frame = 0;; ++Frame) {
      if (Done()) return true;
      if (Frame >= MaxFrames && !(IsRendering() && std::chrono::steady_clock::now() < GiveUp)) return false;
      Engine.GetLoop().Tick();
    }
  }
  bool RenderFinished() const { return !Log.empty() && Log.back() == "Finish"; }
  bool IsRendering() const {
    auto* Subsystem = GEngine()->GetEngineSubsystem<UMoviePipelineQueueEngineSubsystem>();
    return Subsystem && Subsystem->IsRendering();
  }
  static TOptional<FDecodedImage> ReadImage(const FString& File) { return kelvo::test::ReadImage(File); }
  static FPixel At(const FDecodedImage& Image, int32 X, int32 Y) { return PixelAt(Image, X, Y); }

  // Before the engine: a render still running when the engine goes down
  // writes into them while it shuts down.
  FTempDir Dir;
  std::vector<FString> Log;
  FKelvoTestEngine Engine{"", ARenderTestGameMode::StaticClass()};
  UKelvoSubsystem* Hub = nullptr;
  UMoviePipelineMasterConfig* StillConfig = nullptr;
};

}  // namespace kelvo::test
