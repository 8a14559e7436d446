/*
 * Renders small stills and judges them by the decoded PNG, the files on disk and the executor's
 * errors. Two routes lead to a render: the hub's RenderJobs with a list of jobs, and a queue built
 * by hand through UKelvoRenderPipelineLibrary. On both, the tests tick the engine until the
 * fixture's Log ends in "Finish" before they look at a file. The colour space is a console
 * variable, so it is set before a render begins and put back in TearDown.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/ConsoleManager.h"
#include "engine/framework/Pawn.h"
#include "engine/framework/GameplayStatics.h"
#include "engine/framework/CameraComponent.h"
#include "engine/movie_pipeline/MoviePipelineOutputSetting.h"
#include "engine/sequencer/LevelSequence.h"
#include "render/pipeline/KelvoRenderPipelineLibrary.h"
#include "render/tests/RenderTestFixture.h"

namespace {

using kelvo::test::FPixel;

class PngOutputTest : public kelvo::test::FRenderTestFixture {
 protected:
  void TearDown() override { SetColorSpace(0); }
  static void SetColorSpace(int32 Index) {
    if (IConsoleVariable* Variable = IConsoleManager::Get().FindConsoleVariable("KELVO.ColorSpace"))
      Variable->Set(Index, ECVF_SetByConsole);  // other tests may have set it from the console
  }
  // An unlit grey subject: every pixel on it is the base colour, linear.
  UMaterial* Grey(float Linear) {
    UMaterial* Material = NewObject<UMaterial>(Hub);
    Material->ShadingModel = EMaterialShadingModel::MSM_Unlit;
    Material->bTwoSided = true;
    Material->Defaults.Vectors.Add(FName("BaseColor"), FLinearColor(Linear, Linear, Linear, 1));
    return Material;
  }
  FPixel RenderCentre(const FString& Name) {
    // RenderFinished looks only at the last entry, so a "Finish" left by an earlier render has to
    // go before the next one is awaited.
    Log.clear();
    Hub->RenderJobs({Still(Name)});
    EXPECT_TRUE(TickUntil([this] { return RenderFinished(); })) << Name;
    const TOptional<FDecodedImage> Image = ReadImage(Dir / (Name + ".png"));
    EXPECT_TRUE(Image.has_value()) << Name;
    // Pixel (16, 12) is the middle of the 32 x 24 still. A missing image has already failed the
    // check above; the zero pixel avoids reading an empty optional.
    return Image ? At(*Image, 16, 12) : FPixel{};
  }
  // Queues one still directly, the way the content may, and starts it.
  void StartDirect(const FRenderJob& Job, ULevelSequence* Sequence) {
    UMoviePipelineQueue* Queue = UKelvoRenderPipelineLibrary::CreateNewQueue();
    ASSERT_NE(Queue, nullptr);
    UKelvoRenderPipelineLibrary::AddJobToQueue(Queue, Sequence, StillConfig, Job, false, false, false, false, false,
                                               "");
    ASSERT_EQ(Queue->GetJobs().size(), 1u);
    UKelvoRenderPipelineLibrary::StartPipelineWithQueue(Queue);
  }
  ULevelSequence* OneFrameSequence() {
    bool bSmartOrigin = false;
    bool bAutoFocus = false;
    return UKelvoSubsystem::GenerateJobLevelSequence(Still("sequence"), Hub, bSmartOrigin, bAutoFocus);
  }
};

TEST_F(PngOutputTest, ColourGoesOutThroughTheSrgbCurveOrTheChosenColourSpace) {
  constexpr float Linear = 0.214f;  // sRGB 128
  AddSubject(Grey(Linear));
  SetColorSpace(0);
  const FPixel Curve = RenderCentre("curve");
  SetColorSpace(1);
  const FPixel Srgb = RenderCentre("srgb");
  SetColorSpace(3);
  const FPixel Aces = RenderCentre("aces");
  SetColorSpace(7);
  const FPixel None = RenderCentre("none");

  // Linear 0.214 is 54.57 of 255, which rounds to 55, while the sRGB curve lifts it to about 128.
  // The two results lie so far apart that the tolerances cannot confuse them.
  EXPECT_NEAR(Curve.R, 128, 2) << "the sRGB step without a colour transform";
  EXPECT_NEAR(Srgb.R, Curve.R, 1) << "\"Output - sRGB\" gives the same values";
  EXPECT_NEAR(Aces.G, std::lround(255 * Linear), 3) << "ACES2065-1 is linear; grey stays grey";
  EXPECT_NEAR(None.R, std::lround(255 * Linear), 2) << "an unknown space leaves the linear values";
  EXPECT_EQ(Curve.A, 255);
}

TEST_F(PngOutputTest, TheStillDrawsThePostProcessThatIsSwitchedOn) {
  AddSubject(Grey(0.214f));
  // A narrow view: the grey square fills the picture out to its corners.
  APawn* Pawn = UGameplayStatics::GetPlayerPawn(Engine.GetWorld(), 0);
  auto* Camera = Pawn->AddComponent<UCameraComponent>("Camera");
  Pawn->SetRootComponent(Camera);
  Camera->RegisterComponent();
  // At 300 cm a view of 20 degrees reaches 300 * tan(10 degrees) = 53 cm to each side, inside the
  // square's 60 cm.
  Camera->SetFieldOfView(20.0f);
  // The intensity is already set for the first render. Only the override switch changes between
  // the two, so it alone accounts for the difference.
  Camera->PostProcessSettings.VignetteIntensity = 1.0f;
  const auto Render = [this](const FString& Name) {
    Log.clear();
    Hub->RenderJobs({Still(Name)});
    EXPECT_TRUE(TickUntil([this] { return RenderFinished(); })) << Name;
    return ReadImage(Dir / (Name + ".png"));
  };
  const TOptional<FDecodedImage> Off = Render("off");
  Camera->PostProcessSettings.bOverride_VignetteIntensity = true;  // "Effects on"
  const TOptional<FDecodedImage> On = Render("on");
  ASSERT_TRUE(Off.has_value() && On.has_value());
  EXPECT_NEAR(At(*Off, 0, 0).G, 128, 3) << "without the switch the corner stays grey";
  // With the corner at 128 when off, it must be below 98 when on. The sum is computed as int, so
  // adding 30 to an 8-bit channel does not wrap.
  EXPECT_LT(At(*On, 0, 0).G + 30, At(*Off, 0, 0).G) << "the vignette darkens the corner";
  EXPECT_NEAR(At(*On, 16, 12).G, At(*Off, 16, 12).G, 2) << "and leaves the centre";
  Camera->DestroyComponent();
}

TEST_F(PngOutputTest, ANameFormatThatLeavesTheOutputFolderWritesNothing) {
  AddSubject();
  UMoviePipelineOutputSetting* Output = StillConfig->GetOutputSettings();
  Output->OutputDirectory = Dir / "inside";
  // From Dir/inside the two dots lead up to Dir, so a file that got out would be Dir/escaped.png,
  // the path looked for below.
  Output->FileNameFormat = "../escaped";
  FRenderJob Job = Still("unused");
  Job.OutputFile.reset();  // the configuration's folder and name stay
  std::vector<FString> Errors;
  StartDirect(Job, OneFrameSequence());
  // There is an executor to bind to only once the run has started; the error arrives during the
  // ticks that follow.
  GEngine()
      ->GetEngineSubsystem<UMoviePipelineQueueEngineSubsystem>()
      ->GetActiveExecutor()
      ->OnExecutorErroredDelegate.AddLambda(
          [&](UMoviePipelineExecutorBase*, UMoviePipeline*, bool, FString Reason) { Errors.push_back(Reason); });
  ASSERT_TRUE(TickUntil([this] { return RenderFinished(); }));
  EXPECT_FALSE(FPaths::FileExists(Dir / "escaped.png"));
  EXPECT_FALSE(Errors.empty()) << "the job fails";
}

TEST_F(PngOutputTest, ASequenceThatIsGoneFailsItsJobOnceAndTheNextJobStillRenders) {
  AddSubject();
  UMoviePipelineQueue* Queue = UKelvoRenderPipelineLibrary::CreateNewQueue();
  ULevelSequence* Gone = OneFrameSequence();
  UKelvoRenderPipelineLibrary::AddJobToQueue(Queue, Gone, StillConfig, Still("gone"), false, false, false, false, false,
                                             "");
  UKelvoRenderPipelineLibrary::AddJobToQueue(Queue, OneFrameSequence(), StillConfig, Still("kept"), false, false, false,
                                             false, false, "");
  Gone->MarkAsGarbage();
  std::vector<FString> Errors;
  UKelvoRenderPipelineLibrary::StartPipelineWithQueue(Queue);
  auto* Executor = GEngine()->GetEngineSubsystem<UMoviePipelineQueueEngineSubsystem>()->GetActiveExecutor();
  ASSERT_NE(Executor, nullptr);
  Executor->OnExecutorErroredDelegate.AddLambda(
      [&](UMoviePipelineExecutorBase*, UMoviePipeline*, bool, FString Reason) { Errors.push_back(Reason); });
  // The first job fails inside Execute, before this binding; the second must not add an error.
  ASSERT_TRUE(TickUntil([this] { return RenderFinished(); }));
  // The message is evaluated only when the check fails, and then there is a first error to print.
  EXPECT_TRUE(Errors.empty()) << Errors.front();
  // The lost job turns cinematic mode on and off with no scene change between. The kept job then
  // goes through its full round, and the last SceneChanged and Finish close the run.
  EXPECT_EQ(Log, (std::vector<FString>{"Start", "CinematicOn", "CinematicOff", "CinematicOn", "SceneChanged",
                                       "CinematicOff", "SceneChanged", "Finish"}));
  // The binding came too late to hear the first job's error, so the executor's own flag is what
  // shows it.
  EXPECT_TRUE(Executor->HasAnyJobHadFatalError());
  EXPECT_FALSE(FPaths::FileExists(Dir / "gone.png"));
  EXPECT_TRUE(FPaths::FileExists(Dir / "kept.png"));
}

TEST_F(PngOutputTest, StartingANullQueueMakesNoExecutor) {
  UKelvoRenderPipelineLibrary::StartPipelineWithQueue(nullptr);
  EXPECT_EQ(GEngine()->GetEngineSubsystem<UMoviePipelineQueueEngineSubsystem>()->GetActiveExecutor(), nullptr);
  EXPECT_TRUE(Log.empty());
}

}  // namespace
