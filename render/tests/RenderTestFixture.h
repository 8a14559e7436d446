#pragma once
// A running engine with the hub for render tests: a player pawn at the origin
// looking along +X (the still's camera), a subject square in front of it in
// the subject layer, and the still configuration the content would provide
// (the application's PNG output). The hub's render events are logged.

#include <gtest/gtest.h>

#include <functional>
#include <utility>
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
#include "engine/image/Material.h"
#include "engine/movie_pipeline/MoviePipelineExecutorBase.h"
#include "engine/movie_pipeline/MoviePipelineMasterConfig.h"
#include "engine/movie_pipeline/MoviePipelineQueue.h"
#include "engine/movie_pipeline/MoviePipelineQueueEngineSubsystem.h"
#include "render/pipeline/KelvoMoviePipelineOutput_PNG.h"
#include "session/KelvoSubsystem.h"
#include "session/tests/KelvoTestEngine.h"

// Its default pawn is a plain APawn: the still's camera cut falls back to the player's view.
class ARenderTestGameMode : public AKelvoGameModeBase {
  KELVO_CLASS(ARenderTestGameMode, AKelvoGameModeBase)
 public:
  ARenderTestGameMode() { DefaultPawnClass = APawn::StaticClass(); }
};

namespace kelvo::test {

struct FPixel {
  uint8 R, G, B, A;
};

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

  // A two-sided square of 120 cm facing the camera 300 cm ahead, in the subject layer.
  AActor* AddSubject(UMaterialInterface* Material = nullptr) {
    AActor* Subject = Engine.GetWorld()->SpawnActor<AActor>();
    auto* Mesh = Subject->AddComponent<UProceduralMeshComponent>("Mesh");
    Subject->SetRootComponent(Mesh);
    Mesh->RegisterComponent();
    const std::vector<FVector> Corners = {{300, -60, -60}, {300, 60, -60}, {300, 60, 60}, {300, -60, 60}};
    const std::vector<int32> Triangles = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
    const std::vector<FVector> Normals(4, FVector(-1, 0, 0));
    EXPECT_TRUE(Mesh->CreateMeshSection_LinearColor(0, Corners, Triangles, Normals, {}, {}, {}, {}, {}, {}, false));
    if (Material) Mesh->SetMaterial(0, Material);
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

}  // namespace kelvo::test
