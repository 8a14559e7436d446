#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/FileHelper.h"
#include "engine/core/Paths.h"
#include "engine/core/tests/TempDir.h"
#include "engine/framework/Actor.h"
#include "engine/framework/Engine.h"
#include "engine/framework/GameplayStatics.h"
#include "engine/framework/Pawn.h"
#include "engine/framework/ProceduralMeshComponent.h"
#include "engine/framework/World.h"
#include "engine/image/ImageDecoder.h"
#include "engine/movie_pipeline/MoviePipelineDeferredPasses.h"
#include "engine/movie_pipeline/MoviePipelineMasterConfig.h"
#include "engine/movie_pipeline/MoviePipelineExecutorBase.h"
#include "engine/movie_pipeline/MoviePipelineQueue.h"
#include "engine/movie_pipeline/MoviePipelineQueueEngineSubsystem.h"
#include "render/pipeline/KelvoMoviePipelineOutput_PNG.h"
#include "render/pipeline/KelvoRenderPipelineDeferredPass.h"
#include "render/pipeline/KelvoRenderPipelineExecutor.h"
#include "session/KelvoSubsystem.h"
#include "session/tests/KelvoTestEngine.h"

namespace {

class ARenderTestGameMode : public AKelvoGameModeBase {
  KELVO_CLASS(ARenderTestGameMode, AKelvoGameModeBase)
 public:
  ARenderTestGameMode() { DefaultPawnClass = APawn::StaticClass(); }
};

}  // namespace

KELVO_IMPLEMENT_CLASS(ARenderTestGameMode, "RenderTestGameMode", "/Script/KELVOTests")

namespace {

using kelvo::test::FKelvoTestEngine;

struct FPixel {
  uint8 R, G, B, A;
};

// A local render through the hub: a player pawn at the origin looking along
// +X (the still's camera), a subject quad in front of it, and the still
// configuration the content would provide (the application's PNG output).
class RenderExecutorTest : public ::testing::Test {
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

  // A two-sided square of 120 cm facing the camera 300 cm ahead, in the subject layer.
  AActor* AddSubject() {
    AActor* Subject = Engine.GetWorld()->SpawnActor<AActor>();
    auto* Mesh = Subject->AddComponent<UProceduralMeshComponent>("Mesh");
    Subject->SetRootComponent(Mesh);
    Mesh->RegisterComponent();
    const std::vector<FVector> Corners = {{300, -60, -60}, {300, 60, -60}, {300, 60, 60}, {300, -60, 60}};
    const std::vector<int32> Triangles = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
    const std::vector<FVector> Normals(4, FVector(-1, 0, 0));
    EXPECT_TRUE(Mesh->CreateMeshSection_LinearColor(0, Corners, Triangles, Normals, {}, {}, {}, {}, {}, {}, false));
    Subject->Layers.push_back(FName("SubjectLayer"));
    return Subject;
  }
  FRenderJob Still(const FString& Name, bool bAlpha = false) const {
    FRenderJob Job;
    Job.Name = Name;
    Job.OutputFile = Dir / (Name + ".png");
    Job.ResX = 32;
    Job.ResY = 24;
    Job.bAlphaMask = bAlpha;
    return Job;
  }
  // Ticks until Done or the frame budget is spent (files are written on other threads).
  bool TickUntil(const std::function<bool()>& Done, int32 MaxFrames = 20000) {
    for (int32 Frame = 0; Frame < MaxFrames; ++Frame) {
      if (Done()) return true;
      Engine.GetLoop().Tick();
    }
    return Done();
  }
  bool RenderFinished() const { return !Log.empty() && Log.back() == "Finish"; }
  bool IsRendering() const {
    auto* Subsystem = GEngine()->GetEngineSubsystem<UMoviePipelineQueueEngineSubsystem>();
    return Subsystem && Subsystem->IsRendering();
  }
  static TOptional<FDecodedImage> ReadImage(const FString& File) {
    std::vector<uint8> Bytes;
    if (!FFileHelper::LoadFileToArray(Bytes, File)) return std::nullopt;
    return FImageDecoder::Decode(Bytes);
  }
  static FPixel At(const FDecodedImage& Image, int32 X, int32 Y) {
    const uint8* P = &Image.BGRA[(static_cast<std::size_t>(Y) * Image.Width + X) * 4];
    return {P[2], P[1], P[0], P[3]};
  }

  FKelvoTestEngine Engine{"", ARenderTestGameMode::StaticClass()};
  UKelvoSubsystem* Hub = nullptr;
  UMoviePipelineMasterConfig* StillConfig = nullptr;
  FTempDir Dir;
  std::vector<FString> Log;
};

TEST_F(RenderExecutorTest, TwoJobsHideTheHudOnceAndTurnCinematicModeOnAndOffPerJob) {
  AddSubject();
  Hub->RenderJobs({Still("first"), Still("second")});
  EXPECT_EQ(Hub->GetCurrentRenderPipelineSequences().size(), 2u);
  ASSERT_TRUE(TickUntil([this] { return RenderFinished(); })) << "the render never finished";
  const std::vector<FString> Expected = {"Start",       "CinematicOn", "SceneChanged", "CinematicOff", "CinematicOn",
                                         "SceneChanged", "CinematicOff", "SceneChanged", "Finish"};
  EXPECT_EQ(Log, Expected);
  EXPECT_TRUE(FPaths::FileExists(Dir / "first.png"));
  EXPECT_TRUE(FPaths::FileExists(Dir / "second.png"));
  EXPECT_TRUE(Hub->GetCurrentRenderPipelineSequences().empty()) << "emptied at the end";
  EXPECT_EQ(Hub->StillRenders, 2);
  EXPECT_EQ(Hub->MonthlyTotalRenders, 2);
  EXPECT_FALSE(IsRendering());
  EXPECT_FALSE(GEngine()->IsExitRequested());
}

TEST_F(RenderExecutorTest, AnAutomatedRunQuitsAfterTheLastJobWithoutShowingTheHud) {
  AddSubject();
  Hub->bAutomatedRendering = true;
  Hub->bAutomatedRenderingStarted = true;
  Hub->RenderJobs({Still("first"), Still("second")});
  ASSERT_TRUE(TickUntil([] { return GEngine()->IsExitRequested(); })) << "no quit";
  const std::vector<FString> Expected = {"Start", "CinematicOn", "SceneChanged", "CinematicOff",
                                         "CinematicOn", "SceneChanged", "CinematicOff"};
  EXPECT_EQ(Log, Expected);
  EXPECT_EQ(GEngine()->GetExitCode(), 0);
  EXPECT_TRUE(FPaths::FileExists(Dir / "second.png"));
}

TEST_F(RenderExecutorTest, AStillWithAlphaMaskIsOpaqueOnlyOnTheSubject) {
  AddSubject();
  Hub->RenderJobs({Still("alpha", true), Still("opaque", false)});
  ASSERT_TRUE(TickUntil([this] { return RenderFinished(); })) << "the render never finished";

  const TOptional<FDecodedImage> Alpha = ReadImage(Dir / "alpha.png");
  ASSERT_TRUE(Alpha.has_value()) << "alpha.png";
  ASSERT_EQ(Alpha->Width, 32);
  ASSERT_EQ(Alpha->Height, 24);
  EXPECT_EQ(At(*Alpha, 16, 12).A, 255) << "the subject";
  EXPECT_EQ(At(*Alpha, 1, 1).A, 0) << "the background";
  EXPECT_EQ(At(*Alpha, 30, 22).A, 0) << "the background";

  const TOptional<FDecodedImage> Opaque = ReadImage(Dir / "opaque.png");
  ASSERT_TRUE(Opaque.has_value()) << "opaque.png";
  for (const auto& [X, Y] : std::vector<std::pair<int32, int32>>{{16, 12}, {1, 1}, {30, 22}})
    EXPECT_EQ(At(*Opaque, X, Y).A, 255) << X << "," << Y;
}

TEST_F(RenderExecutorTest, JobsThatCannotRenderAreSkippedAndNotCounted) {
  FRenderJob NoFile = Still("nofile");
  NoFile.OutputFile.reset();
  FRenderJob Flat = Still("flat");
  Flat.ResY = 0;
  FRenderJob Movie = Still("movie");
  Movie.Type = ERenderJobTypeEnum::RT_MOVIE;
  Hub->RenderJobs({NoFile, Flat, Movie});
  EXPECT_TRUE(Hub->GetCurrentRenderPipelineSequences().empty());
  EXPECT_EQ(Hub->StillRenders + Hub->AnimationRenders + Hub->MonthlyTotalRenders, 0);
  // The copy of an empty queue still advances the serial, so an executor runs and ends at once.
  ASSERT_TRUE(TickUntil([this] { return RenderFinished(); }, 100));
  EXPECT_EQ(Log, (std::vector<FString>{"Start", "SceneChanged", "Finish"}));

  Log.clear();
  Hub->RenderJobs({});
  for (int32 Frame = 0; Frame < 10; ++Frame) Engine.GetLoop().Tick();
  EXPECT_TRUE(Log.empty()) << "an empty list starts nothing";
}

TEST_F(RenderExecutorTest, APathTracedJobRendersOnlyWithAPathTracer) {
  AddSubject();
  StillConfig->FindOrAddSetting<UKelvoRenderPipelineDeferredPass_PathTracer>();
  std::vector<FString> Errors;
  Hub->RenderJobs({Still("traced")});
  auto* Subsystem = GEngine()->GetEngineSubsystem<UMoviePipelineQueueEngineSubsystem>();
  ASSERT_NE(Subsystem->GetActiveExecutor(), nullptr);
  Subsystem->GetActiveExecutor()->OnExecutorErroredDelegate.AddLambda(
      [&](UMoviePipelineExecutorBase*, UMoviePipeline*, bool, FString Reason) { Errors.push_back(Reason); });
  ASSERT_TRUE(TickUntil([this] { return RenderFinished(); })) << "the render never finished";
  if (IsMoviePipelinePathTracerAvailable()) {
    EXPECT_TRUE(FPaths::FileExists(Dir / "traced.png"));
    return;
  }
  EXPECT_FALSE(FPaths::FileExists(Dir / "traced.png")) << "nothing else is rendered in its place";
  ASSERT_FALSE(Errors.empty());
}

}  // namespace
