#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

#include "content/KelvoContent.h"
#include "content/render/RenderConfigs.h"
#include "engine/core/FileHelper.h"
#include "engine/core/tests/TempDir.h"
#include "engine/framework/Actor.h"
#include "engine/framework/GameplayStatics.h"
#include "engine/framework/Pawn.h"
#include "engine/framework/ProceduralMeshComponent.h"
#include "engine/framework/World.h"
#include "engine/image/ImageDecoder.h"
#include "engine/core/Paths.h"
#include "engine/movie_pipeline/MoviePipelineMasterConfig.h"
#include "model/SubjectActor.h"
#include "render/pipeline/KelvoMoviePipelineOutput_PNG.h"
#include "render/pipeline/KelvoRenderPipelineDeferredPass.h"
#include "session/KelvoSubsystem.h"
#include "session/tests/KelvoTestEngine.h"

namespace {

using kelvo::test::FKelvoTestEngine;

// Local renders over the base content: the content's render configurations,
// the HDR scene and its Studio environment.
class RenderContentTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { kelvo::content::RegisterContent(); }
  void SetUp() override {
    ASSERT_TRUE(Engine.Started()) << Engine.GetStartError();
    Hub = Engine.Hub();
    ASSERT_NE(Hub, nullptr);
    Hub->UserUID = "uid-1";  // the base packs' rows are visible to a signed-in user
    Hub->OnRenderJobsStartFinish.AddLambda([this](bool bStart) { bFinished = !bStart; });
    Hub->CompositeSettings();
    Engine.GetLoop().Tick();
    APawn* Pawn = UGameplayStatics::GetPlayerPawn(Engine.GetWorld(), 0);
    ASSERT_NE(Pawn, nullptr);
    Pawn->SetActorLocationAndRotation(FVector(0, 0, 0), FRotator(0, 0, 0));
  }
  void AddSubject() {
    AActor* Subject = Engine.GetWorld()->SpawnActor<AActor>();
    auto* Mesh = Subject->AddComponent<UProceduralMeshComponent>("Mesh");
    Subject->SetRootComponent(Mesh);
    Mesh->RegisterComponent();
    const std::vector<FVector> Corners = {{300, -60, -60}, {300, 60, -60}, {300, 60, 60}, {300, -60, 60}};
    ASSERT_TRUE(Mesh->CreateMeshSection_LinearColor(0, Corners, {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2},
                                                    std::vector<FVector>(4, FVector(-1, 0, 0)), {}, {}, {}, {}, {}, {},
                                                    false));
    Subject->Layers.push_back(FName("SubjectLayer"));
  }
  FRenderJob Still(const FString& Name, bool bAlpha) const {
    FRenderJob Job;
    Job.Name = Name;
    Job.OutputFile = Dir / (Name + ".png");
    Job.ResX = 32;
    Job.ResY = 24;
    Job.bAlphaMask = bAlpha;
    return Job;
  }
  TOptional<FDecodedImage> Render(const FRenderJob& Job) {
    bFinished = false;
    Hub->RenderJobs({Job});
    for (int32 Frame = 0; Frame < 20000 && !bFinished; ++Frame) Engine.GetLoop().Tick();
    EXPECT_TRUE(bFinished) << "the render never finished";
    std::vector<uint8> Bytes;
    if (!FFileHelper::LoadFileToArray(Bytes, *Job.OutputFile)) return std::nullopt;
    return FImageDecoder::Decode(Bytes);
  }
  static const uint8* At(const FDecodedImage& Image, int32 X, int32 Y) {
    return &Image.BGRA[(static_cast<std::size_t>(Y) * Image.Width + X) * 4];
  }

  FKelvoTestEngine Engine{"-CurrentScene=SceneHDR:HDR -CurrentHDR=SceneHDR:Studio", kelvo::content::GameModeClass()};
  UKelvoSubsystem* Hub = nullptr;
  FTempDir Dir;
  bool bFinished = false;
};

TEST_F(RenderContentTest, TheContentHandsTheHubItsStillAndMovieConfigurations) {
  const UMoviePipelineMasterConfig* Still = Hub->GetStillDefaultConfig();
  ASSERT_NE(Still, nullptr);
  EXPECT_NE(Still->FindSetting<UKelvoMoviePipelineOutput_PNG>(), nullptr);
  EXPECT_NE(Still->FindSetting<UKelvoRenderPipelineDeferredPass>(), nullptr);
  EXPECT_NE(Hub->GetMovieDefaultConfig(), nullptr);
}

TEST_F(RenderContentTest, AStillShowsTheSubjectLitByTheHdrEnvironment) {
  ASSERT_EQ(Hub->CurrentHdrRowID, FName("SceneHDR:Studio"));
  AddSubject();
  const TOptional<FDecodedImage> Lit = Render(Still("lit", false));
  ASSERT_TRUE(Lit.has_value());
  const uint8* Centre = At(*Lit, 16, 12);
  EXPECT_GT(Centre[0] + Centre[1] + Centre[2], 30) << "the subject reflects the environment";
  EXPECT_EQ(Centre[3], 255);
  const uint8* Corner = At(*Lit, 1, 1);
  EXPECT_GT(Corner[0] + Corner[1] + Corner[2], 0) << "the environment is the background";

  const TOptional<FDecodedImage> Cut = Render(Still("cut", true));
  ASSERT_TRUE(Cut.has_value());
  EXPECT_EQ(At(*Cut, 16, 12)[3], 255);
  EXPECT_EQ(At(*Cut, 1, 1)[3], 0);
}

TEST_F(RenderContentTest, AStillJobOfAnImportedGltfModelWritesThePictureOfTheModel) {
  ASubjectActor* Subject = Hub->GetCurrentSubject();
  if (!Subject) {
    Subject = Engine.GetWorld()->SpawnActor<ASubjectActor>();
    Hub->SetCurrentSubject(Subject);
  }
  ASSERT_NE(Subject, nullptr);
  const FString Model =
      FPaths::ConvertRelativePathToFull(kelvo::content::GetContentRoot() + "../examples/models/Vase/Vase.gltf");
  ASSERT_TRUE(FPaths::FileExists(Model)) << Model;
  // Imported first so that the camera can be aimed at it; the job names the
  // same file, which the composition then leaves loaded.
  ASSERT_EQ(Subject->ImportScene(Model, false), Model);
  const FBox Bounds = Subject->GetWorldBounds();
  const FVector Centre = (Bounds.Min + Bounds.Max) * 0.5;
  const double Size = (Bounds.Max - Bounds.Min).Size();
  APawn* Pawn = UGameplayStatics::GetPlayerPawn(Engine.GetWorld(), 0);
  Pawn->SetActorLocationAndRotation(Centre - FVector(2.5 * Size, 0, 0), FRotator(0, 0, 0));

  FRenderJob Job = Still("vase", false);
  Job.Settings.ModelFile = Model;
  const TOptional<FDecodedImage> Image = Render(Job);
  ASSERT_TRUE(Image.has_value()) << "the job wrote no PNG";
  EXPECT_EQ(Subject->GetModelFileName(), Model);
  const uint8* Middle = At(*Image, 16, 12);
  const uint8* Corner = At(*Image, 1, 1);
  const int32 Difference = std::abs(Middle[0] - Corner[0]) + std::abs(Middle[1] - Corner[1]) +
                           std::abs(Middle[2] - Corner[2]);
  EXPECT_GT(Difference, 10) << "the model stands out from the environment behind it";
  EXPECT_GT(Middle[0] + Middle[1] + Middle[2], 30) << "the model is lit";

  FRenderJob Alpha = Still("vase-alpha", true);
  Alpha.Settings.ModelFile = Model;
  const TOptional<FDecodedImage> Cut = Render(Alpha);
  ASSERT_TRUE(Cut.has_value());
  EXPECT_EQ(At(*Cut, 16, 12)[3], 255) << "the content's subject is in the subject layer";
  EXPECT_EQ(At(*Cut, 1, 1)[3], 0);
}

}  // namespace
