/*
 * Renders stills through the hub with the content's own configurations and reads the written
 * images back. A render clears the finished flag, hands its job to the hub, ticks the engine until
 * the flag is set and then loads the job's output file. The pixel checks compare (16, 12), where
 * the subject is expected, with (1, 1), where the background shows. Two further tests check that a
 * render gives back the scene, environment, lights and model the user had.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <vector>

#include "content/KelvoContent.h"
#include "content/render/RenderConfigs.h"
#include "content/ui/ContentScreens.h"
#include "content/tests/ContentTestFixture.h"
#include "engine/core/Paths.h"
#include "engine/core/tests/TempDir.h"
#include "engine/framework/GameplayStatics.h"
#include "engine/framework/Pawn.h"
#include "engine/framework/World.h"
#include "engine/movie_pipeline/MoviePipelineMasterConfig.h"
#include "model/SubjectActor.h"
#include "render/pipeline/KelvoMoviePipelineOutput_PNG.h"
#include "render/pipeline/KelvoRenderPipelineDeferredPass.h"
#include "render/tests/RenderTestStill.h"
#include "session/KelvoSubsystem.h"

namespace {

using kelvo::test::FPixel;
using kelvo::test::PixelAt;

// Local renders over the base content: the content's render configurations,
// the HDR scene and its Studio environment.
class RenderContentTest : public kelvo::content::test::FStudioContentTest {
 protected:
  // A fatal failure in the base set-up returns only from that call, so it is checked before the
  // engine is used. The pawn is then put at the origin with no rotation, looking along +X, the
  // pose from which the subject square has to cover the middle of the picture.
  void SetUp() override {
    FStudioContentTest::SetUp();
    if (HasFatalFailure()) return;
    APawn* Pawn = UGameplayStatics::GetPlayerPawn(Engine.GetWorld(), 0);
    ASSERT_NE(Pawn, nullptr);
    Pawn->SetActorLocationAndRotation(FVector(0, 0, 0), FRotator(0, 0, 0));
  }
  void AddSubject() { kelvo::test::AddSubjectSquare(*Engine.GetWorld()); }
  FRenderJob Still(const FString& Name, bool bAlpha) const { return kelvo::test::StillJob(Dir, Name, bAlpha); }
  // The flag is cleared first because a test may render twice: left over from the first picture,
  // it would end the second wait at once. A timeout is reported with EXPECT, since ASSERT cannot
  // be used in a function that returns a value.
  TOptional<FDecodedImage> Render(const FRenderJob& Job) {
    bFinished = false;
    Hub->RenderJobs({Job});
    TickUntil(bFinished);
    EXPECT_TRUE(bFinished) << "the render never finished";
    return kelvo::test::ReadImage(*Job.OutputFile);
  }

  FTempDir Dir;
};

TEST_F(RenderContentTest, TheContentHandsTheHubItsStillAndMovieConfigurations) {
  // The still configuration is checked for its PNG output and its deferred pass, the movie
  // configuration only for being there.
  const UMoviePipelineMasterConfig* Still = Hub->GetStillDefaultConfig();
  ASSERT_NE(Still, nullptr);
  EXPECT_NE(Still->FindSetting<UKelvoMoviePipelineOutput_PNG>(), nullptr);
  EXPECT_NE(Still->FindSetting<UKelvoRenderPipelineDeferredPass>(), nullptr);
  EXPECT_NE(Hub->GetMovieDefaultConfig(), nullptr);
}

TEST_F(RenderContentTest, AStillShowsTheSubjectLitByTheHdrEnvironment) {
  ASSERT_EQ(Hub->GetCurrentHdrRowID(), FName("SceneHDR:Studio"));
  AddSubject();
  const TOptional<FDecodedImage> Lit = Render(Still("lit", false));
  ASSERT_TRUE(Lit.has_value());
  const FPixel Centre = PixelAt(*Lit, 16, 12);
  // The sum of the three channels tells a lit surface from a black one without fixing the exact
  // shade, which depends on the environment image.
  EXPECT_GT(Centre.R + Centre.G + Centre.B, 30) << "the subject reflects the environment";
  EXPECT_EQ(Centre.A, 255);
  const FPixel Corner = PixelAt(*Lit, 1, 1);
  EXPECT_GT(Corner.R + Corner.G + Corner.B, 0) << "the environment is the background";

  // The same view rendered with alpha: the subject stays opaque while the environment, visible in
  // the first picture, gives way to transparent pixels.
  const TOptional<FDecodedImage> Cut = Render(Still("cut", true));
  ASSERT_TRUE(Cut.has_value());
  EXPECT_EQ(PixelAt(*Cut, 16, 12).A, 255);
  EXPECT_EQ(PixelAt(*Cut, 1, 1).A, 0);
}

TEST_F(RenderContentTest, AStillRendersAndLeavesTheSceneTheUserSees) {
  // The start's scene and HDR came from the command line, which no level keeps.
  const FString Scene = Hub->GetCurrentSceneRowName().ToString();
  ASSERT_EQ(Scene, "SceneHDR:HDR");
  ASSERT_EQ(Hub->GetCurrentHdrRowID().ToString(), "SceneHDR:Studio");
  const TOptional<bool> ShowLights = Hub->CompositedSettings.ShowLights;
  AddSubject();
  std::vector<FString> HdrWhileRendering;
  // Notes the environment in force at each scene change during the render. Two entries are
  // expected, one when the job takes over the scene and one when the view is restored, so an extra
  // or a missing change fails as well as a wrong environment.
  Hub->OnCurrentSceneChanged.AddLambda([&] { HdrWhileRendering.push_back(Hub->GetCurrentHdrRowID().ToString()); });

  ASSERT_TRUE(Render(Still("view", false)).has_value());
  EXPECT_EQ(HdrWhileRendering, std::vector<FString>({"SceneHDR:Studio", "SceneHDR:Studio"}))
      << "the still shows the view's environment, and the view gets it back";
  EXPECT_EQ(Hub->GetCurrentSceneRowName().ToString(), Scene);
  EXPECT_EQ(Hub->GetCurrentHdrRowID().ToString(), "SceneHDR:Studio");
  // A setting the render had cleared would read as NAME_None here and fail the comparison.
  EXPECT_EQ(Hub->CompositedSettings.CurrentHDR.value_or(NAME_None).ToString(), "SceneHDR:Studio");
  // The optionals are compared whole, so a value that was unset before must be unset again and not
  // have become false.
  EXPECT_EQ(Hub->CompositedSettings.ShowLights, ShowLights) << "the job hides the lights only while it renders";
}

TEST_F(RenderContentTest, RenderStillInTheHudKeepsTheModelOpenedSinceTheStart) {
  auto* PC = Cast<ABP_KelvoPC>(Engine.GetWorld()->GetFirstPlayerController());
  ASSERT_NE(PC, nullptr);
  PC->GoToMainHUD();
  auto* Hud = Cast<UWBP_KelvoHUD>(PC->GetHudWidget());
  ASSERT_NE(Hud, nullptr);
  ASubjectActor* Subject = Hub->GetCurrentSubject();
  ASSERT_NE(Subject, nullptr);
  const FString Vase =
      FPaths::ConvertRelativePathToFull(kelvo::content::GetContentRoot() + "../examples/models/Vase/Vase.gltf");
  // The first model is opened through the hub's settings, the second straight on the subject. The
  // settings call thus named the vase while the subject shows the other file, and a render that
  // applied the settings' model again would bring the vase back.
  Hub->SetCurrentKelvoSettings("", "", Vase, "");
  ASSERT_EQ(Subject->GetModelFileName(), Vase);
  const FString Cube = Dir / "Cube.obj";
  {
    // The inner block closes the file, so its content is on disk before the import reads it.
    // Despite its name the model is a single triangle.
    std::ofstream File(Cube);
    File << "v 0 0 0\nv 100 0 0\nv 0 100 0\nf 1 2 3\n";
  }
  ASSERT_EQ(Subject->ImportScene(Cube, false), Cube);

  // The HUD's button renders the hub's own still job, so the picture size is set there and not on
  // a job of the test.
  Hub->StillRenderJob.ResX = 32;
  Hub->StillRenderJob.ResY = 24;
  bFinished = false;
  Hud->OnRenderStillClicked();
  // The wait is bounded by frames: after 20000 of them the loop ends and the assertion below
  // reports the render as unfinished.
  for (int32 Frame = 0; Frame < 20000 && !bFinished; ++Frame) Engine.GetLoop().Tick();
  ASSERT_TRUE(bFinished) << "the render never finished";
  EXPECT_EQ(Subject->GetModelFileName(), Cube) << "the still must not open the start's model again";
}

TEST_F(RenderContentTest, AStillJobOfAnImportedGltfModelWritesThePictureOfTheModel) {
  ASubjectActor* Subject = Hub->GetCurrentSubject();
  // The fixture may leave the hub without a subject; one is spawned then, so the rest of the test
  // can rely on it.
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
  // Steps back along -X by 2.5 times the diagonal of the model's bounds and looks along +X at
  // their centre. The distance follows the model's size: a diagonal of 40 puts the camera 100
  // units away.
  Pawn->SetActorLocationAndRotation(Centre - FVector(2.5 * Size, 0, 0), FRotator(0, 0, 0));

  FRenderJob Job = Still("vase", false);
  Job.Settings.ModelFile = Model;
  const TOptional<FDecodedImage> Image = Render(Job);
  ASSERT_TRUE(Image.has_value()) << "the job wrote no PNG";
  EXPECT_EQ(Subject->GetModelFileName(), Model);
  const FPixel Middle = PixelAt(*Image, 16, 12);
  const FPixel Corner = PixelAt(*Image, 1, 1);
  // Adds up how far the channels lie apart. A middle of (120, 110, 100) against a corner of (115,
  // 108, 98) gives 5 + 2 + 2 = 9, which is too close to pass.
  const int32 Difference =
      std::abs(Middle.R - Corner.R) + std::abs(Middle.G - Corner.G) + std::abs(Middle.B - Corner.B);
  EXPECT_GT(Difference, 10) << "the model stands out from the environment behind it";
  EXPECT_GT(Middle.R + Middle.G + Middle.B, 30) << "the model is lit";

  FRenderJob Alpha = Still("vase-alpha", true);
  Alpha.Settings.ModelFile = Model;
  const TOptional<FDecodedImage> Cut = Render(Alpha);
  ASSERT_TRUE(Cut.has_value());
  EXPECT_EQ(PixelAt(*Cut, 16, 12).A, 255) << "the content's subject is in the subject layer";
  EXPECT_EQ(PixelAt(*Cut, 1, 1).A, 0);
}

}  // namespace
