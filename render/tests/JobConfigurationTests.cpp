/*
 * Checks how a render job is fitted into a pipeline configuration and put on the queue. Add goes
 * through AddJobToQueue and meets its refusals, while SetupOnly calls SetupConfigForJob on a fresh
 * executor job without a queue. Both start from the fixture's Default, which a test may author
 * first and which must come out unchanged. Results are read from the job's own configuration
 * through Output and Pass. The colour space is a console variable shared by the whole process, so
 * TearDown sets it back to 0.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/ConsoleManager.h"
#include "engine/core/Log.h"
#include "engine/movie_pipeline/MoviePipelineAntiAliasingSetting.h"
#include "engine/movie_pipeline/MoviePipelineColorSetting.h"
#include "engine/movie_pipeline/MoviePipelineConsoleVariableSetting.h"
#include "engine/movie_pipeline/MoviePipelineMasterConfig.h"
#include "engine/movie_pipeline/MoviePipelineOutputSetting.h"
#include "engine/movie_pipeline/MoviePipelineQueue.h"
#include "engine/sequencer/LevelSequence.h"
#include "render/pipeline/KelvoRenderPipelineDeferredPass.h"
#include "render/pipeline/KelvoRenderPipelineExecutorJob.h"
#include "render/pipeline/KelvoRenderPipelineLibrary.h"
#include "render/pipeline/KelvoRenderPipelineSetting.h"

namespace {

using Library = UKelvoRenderPipelineLibrary;

class JobConfiguration : public ::testing::Test {
 protected:
  void SetUp() override {
    Default = NewObject<UMoviePipelineMasterConfig>();
    Queue = NewObject<UMoviePipelineQueue>();
    Sequence = NewObject<ULevelSequence>();
    Sequence->Initialize();
  }
  void TearDown() override { SetColorSpace(0); }

  static void SetColorSpace(int32 Index) {
    IConsoleVariable* Variable = IConsoleManager::Get().FindConsoleVariable("KELVO.ColorSpace");
    // A failed ASSERT returns from this helper alone; the test that called it carries on.
    ASSERT_NE(Variable, nullptr) << "registered by the KELVO module";
    Variable->Set(Index, ECVF_SetByConsole);  // other tests may have set it from the console
  }
  // Size, frame rate, alpha and path tracer are left as the job type sets them, so a test states
  // just the fields it is about.
  static FRenderJob Still(const char* OutputFile = "/renders/front.png") {
    FRenderJob Job;
    Job.Name = "front";
    Job.OutputFile = OutputFile;
    return Job;
  }
  static FRenderJob Movie() {
    FRenderJob Job = Still("/renders/turntable.mp4");
    Job.Type = ERenderJobTypeEnum::RT_MOVIE;
    return Job;
  }
  // The queue's newest job after AddJobToQueue, or null when it added none.
  UKelvoRenderPipelineExecutorJob* Add(const FRenderJob& Job, bool bFlatBackground = false, bool bWarmUp = false,
                                       const FString& Directory = "", bool bCloud = false) {
    // Comparing the counts tells a refused job from an older one that is still last in the queue.
    // Cast would also give null for a job of another class, so a non-null result proves the
    // application's own job type as well.
    const std::size_t Before = Queue->GetJobs().size();
    Library::AddJobToQueue(Queue, Sequence, Default, Job, bCloud, false, false, bFlatBackground, bWarmUp, Directory);
    const std::vector<UMoviePipelineExecutorJob*> Jobs = Queue->GetJobs();
    return Jobs.size() > Before ? Cast<UKelvoRenderPipelineExecutorJob>(Jobs.back()) : nullptr;
  }
  // SetupConfigForJob alone, for jobs AddJobToQueue refuses (movies).
  UKelvoRenderPipelineExecutorJob* SetupOnly(const FRenderJob& Job, bool bFlatBackground = false) {
    auto* ExecutorJob = NewObject<UKelvoRenderPipelineExecutorJob>();
    Library::SetupConfigForJob(ExecutorJob, Default, Job, false, bFlatBackground, false, "");
    return ExecutorJob;
  }
  // Job and its output settings are dereferenced unchecked, so the job passed in must not be null.
  static UMoviePipelineOutputSetting& Output(UKelvoRenderPipelineExecutorJob* Job) {
    return *Job->GetConfiguration()->GetOutputSettings();
  }
  // Null when the configuration holds no deferred pass. A path traced pass is found too, since it
  // derives from this class.
  static UKelvoRenderPipelineDeferredPass* Pass(UKelvoRenderPipelineExecutorJob* Job) {
    return Job->GetConfiguration()->FindSetting<UKelvoRenderPipelineDeferredPass>();
  }

  UMoviePipelineMasterConfig* Default = nullptr;
  UMoviePipelineQueue* Queue = nullptr;
  ULevelSequence* Sequence = nullptr;
};

TEST_F(JobConfiguration, ResolutionIsClampedAndNonPositiveSizesAreRefused) {
  struct FCase {
    TOptional<int32> ResX, ResY;
    bool bQueued;
    int32 X, Y;
  };
  // Unset sizes give 1920 x 1080. The limit of 4096 holds for each side by itself, so 8000 x 600
  // becomes 4096 x 600 and the aspect ratio is not kept. One side of zero or less is enough for a
  // refusal.
  const FCase Cases[] = {
      {std::nullopt, std::nullopt, true, 1920, 1080},
      {8000, 600, true, 4096, 600},
      {640, 5000, true, 640, 4096},
      {1, 1, true, 1, 1},
      {0, 600, false, 0, 0},
      {800, -5, false, 0, 0},
      {-1, -1, false, 0, 0},
  };
  for (const FCase& Case : Cases) {
    FRenderJob Job = Still();
    Job.ResX = Case.ResX;
    Job.ResY = Case.ResY;
    FScopedLogCapture Log;
    UKelvoRenderPipelineExecutorJob* Queued = Add(Job);
    // This must be an ASSERT, because the lines below rely on Queued matching the case. In the
    // message, -99 stands for an unset size.
    ASSERT_EQ(Queued != nullptr, Case.bQueued) << Case.ResX.value_or(-99) << "x" << Case.ResY.value_or(-99);
    if (!Queued) {
      ASSERT_FALSE(Log.GetLines().empty());
      EXPECT_EQ(Log.GetLines().back().Verbosity, ELogVerbosity::Error);
      EXPECT_NE(Log.GetLines().back().Message.find("not positive"), FString::npos) << Log.GetLines().back().Message;
      // A refused job has no configuration to read, so its X and Y in the table are never
      // compared.
      continue;
    }
    EXPECT_EQ(Output(Queued).OutputResolution, FIntPoint(Case.X, Case.Y));
    // A clamped size says so once, with both sizes.
    int32 Warnings = 0;
    for (const FLogLine& Line : Log.GetLines()) {
      if (Line.Verbosity != ELogVerbosity::Warning) continue;
      ++Warnings;
      EXPECT_NE(Line.Message.find(kelvo::str::Printf("asks for %d x %d; it renders at %d x %d", Job.GetResX(),
                                                     Job.GetResY(), Case.X, Case.Y)),
                FString::npos)
          << Line.Message;
    }
    // 8000 x 600 against 4096 x 600 differs, so one warning is due; 1 x 1 is kept as asked and
    // must stay silent. Two clamped sides would still count as one warning.
    const bool bClamped = Job.GetResX() != Case.X || Job.GetResY() != Case.Y;
    EXPECT_EQ(Warnings, bClamped ? 1 : 0);
  }
}

TEST_F(JobConfiguration, OutputFilesThatNameNoFileAreRefused) {
  // A path that ends in a slash has a folder but no name. The message of CheckRenderJob and the
  // refusal by the queue are tested with the same files, so the two cannot drift apart unnoticed.
  for (const char* File : {"", "/renders/", "renders/"}) {
    EXPECT_NE(Library::CheckRenderJob(Still(File)).find("names no file"), FString::npos) << File;
    FScopedLogCapture Log;
    EXPECT_EQ(Add(Still(File)), nullptr) << File;
  }
  // An empty string from CheckRenderJob means that the job is accepted.
  EXPECT_EQ(Library::CheckRenderJob(Still("/renders/.hidden.png")), "") << "a name, even a hidden one";
}

TEST_F(JobConfiguration, OutputFolderAndNameComeFromTheOutputFileOrTheOverride) {
  UKelvoRenderPipelineExecutorJob* Plain = Add(Still("/renders/front.png"));
  ASSERT_NE(Plain, nullptr);
  EXPECT_EQ(Plain->JobName, "front");
  EXPECT_EQ(Output(Plain).OutputDirectory, "/renders");
  EXPECT_EQ(Output(Plain).FileNameFormat, "front");

  // The directory override replaces the folder only; the name still comes from the output file,
  // without its extension.
  UKelvoRenderPipelineExecutorJob* Cloud = Add(Still("/renders/front.png"), false, false, "/tmp/Aws/Renders/x");
  EXPECT_EQ(Output(Cloud).OutputDirectory, "/tmp/Aws/Renders/x");
  EXPECT_EQ(Output(Cloud).FileNameFormat, "front");

  // Default is authored after the two jobs above were built, so these values play no part in their
  // results.
  UMoviePipelineOutputSetting* Authored = Default->GetOutputSettings();
  Authored->OutputDirectory = "/authored";
  Authored->FileNameFormat = "{sequence_name}";
  FRenderJob NoFile = Still();
  // An output file that is not set differs from an empty one: the empty one is refused as naming
  // no file, while this one leaves the authored folder and name format in place.
  NoFile.OutputFile.reset();
  UKelvoRenderPipelineExecutorJob* Kept = SetupOnly(NoFile);
  EXPECT_EQ(Output(Kept).OutputDirectory, "/authored") << "no output file: the configuration's folder stays";
  EXPECT_EQ(Output(Kept).FileNameFormat, "{sequence_name}");
}

TEST_F(JobConfiguration, StillsRenderFramesTenToElevenAndMoviesTheirFrameRate) {
  UKelvoRenderPipelineExecutorJob* StillJob = Add(Still());
  // A still gets a custom playback range with fixed frames, whereas the movie below leaves the
  // custom range off.
  EXPECT_TRUE(Output(StillJob).bUseCustomPlaybackRange);
  EXPECT_EQ(Output(StillJob).CustomStartFrame, 10);
  EXPECT_EQ(Output(StillJob).CustomEndFrame, 11);

  // An unusual rate in the default shows that a movie without a rate of its own inherits it and
  // does not switch on the custom rate.
  Default->GetOutputSettings()->OutputFrameRate = FFrameRate(50, 1);
  UKelvoRenderPipelineExecutorJob* Authored = SetupOnly(Movie());
  EXPECT_FALSE(Output(Authored).bUseCustomFrameRate);
  EXPECT_EQ(Output(Authored).OutputFrameRate, FFrameRate(50, 1)) << "the configuration's rate stays";
  EXPECT_FALSE(Output(Authored).bUseCustomPlaybackRange);

  FRenderJob At24 = Movie();
  // The whole number becomes the fraction 24/1, replaces the authored 50/1 and switches the custom
  // rate on.
  At24.FrameRate = 24;
  UKelvoRenderPipelineExecutorJob* Fitted = SetupOnly(At24);
  EXPECT_TRUE(Output(Fitted).bUseCustomFrameRate);
  EXPECT_EQ(Output(Fitted).OutputFrameRate, FFrameRate(24, 1));
}

TEST_F(JobConfiguration, NonPositiveFrameRatesAndOddMovieSizesAreRefused) {
  FRenderJob Stopped = Movie();
  // A rate of 0 counts as set and is refused, while a movie without any rate passes, as the last
  // checks of this test show.
  Stopped.FrameRate = 0;
  EXPECT_NE(Library::CheckRenderJob(Stopped).find("frame rate 0 is not positive"), FString::npos);
  FRenderJob Odd = Movie();
  // One odd side is enough: 641 x 480 is refused although 480 is even. The rule is for movies, so
  // a still with the same width passes.
  Odd.ResX = 641;
  Odd.ResY = 480;
  EXPECT_NE(Library::CheckRenderJob(Odd).find("641 x 480 is odd"), FString::npos);
  EXPECT_EQ(Add(Odd), nullptr);
  FRenderJob OddStill = Still();
  OddStill.ResX = 641;
  EXPECT_EQ(Library::CheckRenderJob(OddStill), "") << "stills may have any size";
  EXPECT_EQ(Library::CheckRenderJob(Movie()), "");
  EXPECT_NE(Add(Movie()), nullptr);
}

TEST_F(JobConfiguration, AlphaMaskUsesTheSubjectLayerOutsideTheFlatBackground) {
  struct FCase {
    const char* Label;
    FRenderJob Job;
    bool bFlatBackground;
    bool bAccumulatesAlpha;
    bool bSubjectLayer;
    bool bAlphaJob;
  };
  FRenderJob Alpha = Still();
  Alpha.bAlphaMask = true;
  FRenderJob AlphaMovie = Movie();
  AlphaMovie.bAlphaMask = true;
  // After the label and the job come the flat background as input and the three expected flags.
  // The flat background accumulates alpha even for an opaque still but never takes the subject
  // layer, and an alpha mask on a movie leaves all three flags off.
  const FCase Cases[] = {
      {"opaque still", Still(), false, false, false, false},
      {"opaque still on the flat background", Still(), true, true, false, false},
      {"alpha still", Alpha, false, true, true, true},
      {"alpha still on the flat background", Alpha, true, true, false, true},
      {"alpha movie", AlphaMovie, false, false, false, false},
  };
  for (const FCase& Case : Cases) {
    UKelvoRenderPipelineExecutorJob* Job = SetupOnly(Case.Job, Case.bFlatBackground);
    UKelvoRenderPipelineDeferredPass* FoundPass = Pass(Job);
    ASSERT_NE(FoundPass, nullptr) << Case.Label << ": the pass is added when the configuration has none";
    EXPECT_EQ(FoundPass->bAccumulatorIncludesAlpha, Case.bAccumulatesAlpha) << Case.Label;
    // The whole list is compared, so a second layer next to SubjectLayer would fail just like a
    // missing one.
    const std::vector<FName> Expected =
        Case.bSubjectLayer ? std::vector<FName>{FName("SubjectLayer")} : std::vector<FName>{};
    EXPECT_EQ(FoundPass->StencilLayers, Expected) << Case.Label;
    EXPECT_EQ(Job->bIsAlphaJob, Case.bAlphaJob) << Case.Label;
  }
}

TEST_F(JobConfiguration, ThePathTracedPassOfTheConfigurationIsTheOneFitted) {
  Default->FindOrAddSetting<UKelvoRenderPipelineDeferredPass_PathTracer>();
  FRenderJob Alpha = Still();
  Alpha.bAlphaMask = true;
  UKelvoRenderPipelineExecutorJob* Job = SetupOnly(Alpha);
  // The search by base class returns path traced passes as well, so a count of one rules out a
  // plain pass beside the path traced one.
  const auto Passes = Job->GetConfiguration()->FindSettings<UKelvoRenderPipelineDeferredPass>();
  ASSERT_EQ(Passes.size(), 1u) << "no plain deferred pass is added next to it";
  EXPECT_NE(Cast<UKelvoRenderPipelineDeferredPass_PathTracer>(Passes.front()), nullptr);
  // The pass name is followed by the name of its stencil layer, which shows that the alpha
  // settings reached the path traced pass.
  EXPECT_EQ(Passes.front()->GetLayerPassIdentifier().Name, "PathTracerSubjectLayer");
}

TEST_F(JobConfiguration, AJobThatAsksForThePathTracerGetsIt) {
  Default->FindOrAddSetting<UKelvoRenderPipelineDeferredPass>();
  struct FCase {
    bool bPathTracer;
    bool bPathTracedConfig;
    bool bPathTraced;
  };
  // The path tracer is used when the job or the configuration asks for it; of the four
  // combinations only false with false keeps the plain pass. A job that does not ask therefore
  // never removes an authored path tracer.
  for (const FCase& Case :
       {FCase{false, false, false}, FCase{true, false, true}, FCase{false, true, true}, FCase{true, true, true}}) {
    // Each case gets a new configuration, since a pass left from the case before would change the
    // count.
    UMoviePipelineMasterConfig* Config = NewObject<UMoviePipelineMasterConfig>();
    if (Case.bPathTracedConfig)
      Config->FindOrAddSetting<UKelvoRenderPipelineDeferredPass_PathTracer>();
    else
      Config->FindOrAddSetting<UKelvoRenderPipelineDeferredPass>();
    FRenderJob Job = Still();
    Job.bPathTracer = Case.bPathTracer;
    auto* ExecutorJob = NewObject<UKelvoRenderPipelineExecutorJob>();
    Library::SetupConfigForJob(ExecutorJob, Config, Job, false, false, false, "");
    const auto Passes = ExecutorJob->GetConfiguration()->FindSettings<UKelvoRenderPipelineDeferredPass>();
    // The path traced pass has to take the place of the plain one, not join it.
    ASSERT_EQ(Passes.size(), 1u) << Case.bPathTracer << Case.bPathTracedConfig;
    EXPECT_EQ(Passes.front()->IsA(UKelvoRenderPipelineDeferredPass_PathTracer::StaticClass()), Case.bPathTraced)
        << Case.bPathTracer << Case.bPathTracedConfig;
    // Looks at the configuration that was passed in, after the setup: the swap must happen in the
    // job's own configuration, or one path traced job would change the jobs queued after it.
    EXPECT_EQ(Config->FindSettings<UKelvoRenderPipelineDeferredPass>().front()->IsA(
                  UKelvoRenderPipelineDeferredPass_PathTracer::StaticClass()),
              Case.bPathTracedConfig)
        << "the default configuration itself is left as it was";
  }
}

TEST_F(JobConfiguration, ColourSpaceFollowsTheConsoleVariable) {
  struct FCase {
    int32 Index;
    bool bEnabled;
    const char* Name;
  };
  // Zero and negative values switch the conversion off and leave the name empty. 7 has no colour
  // space name of its own here, yet the conversion stays enabled with the name "None".
  const FCase Cases[] = {{0, false, ""},
                         {-2, false, ""},
                         {1, true, "Output - sRGB"},
                         {2, true, "Output - Rec.709"},
                         {3, true, "ACES - ACES2065-1"},
                         {4, true, "ACES - ACEScg"},
                         {7, true, "None"}};
  for (const FCase& Case : Cases) {
    // The variable has to be set before SetupOnly, because the setup reads it while it builds the
    // job's configuration.
    SetColorSpace(Case.Index);
    UKelvoRenderPipelineExecutorJob* Job = SetupOnly(Still());
    const auto* Color = Job->GetConfiguration()->FindSetting<UMoviePipelineColorSetting>();
    ASSERT_NE(Color, nullptr);
    EXPECT_EQ(Color->OCIOConfiguration.bIsEnabled, Case.bEnabled) << Case.Index;
    const FOpenColorIOColorSpace& Destination = Color->OCIOConfiguration.ColorConfiguration.DestinationColorSpace;
    EXPECT_EQ(Destination.ColorSpaceName, Case.Name) << Case.Index;
    // The index is compared only for enabled cases; when the conversion is off, just the empty
    // name is required.
    if (Case.bEnabled) {
      EXPECT_EQ(Destination.ColorSpaceIndex, Case.Index);
    }
  }
}

TEST_F(JobConfiguration, ConsoleVariablesWarmUpAndTheUntouchedDefault) {
  auto* Authored = Default->FindOrAddSetting<UKelvoRenderPipelineSetting>();
  // Authored in the default to check that it reaches the job: both denoiser variables below are
  // expected at 0, while the temporal accumulation variable stays at 1.
  Authored->bUseDenoisers = false;
  UKelvoRenderPipelineExecutorJob* Local = Add(Still(), false, /*bWarmUp=*/true);
  const auto& Variables =
      Local->GetConfiguration()->FindSetting<UMoviePipelineConsoleVariableSetting>()->ConsoleVariables;
  EXPECT_EQ(Variables.FindRef("g.TimeoutForBlockOnRenderFence"), 9999999.0f);
  EXPECT_EQ(Variables.FindRef("t.IdleWhenNotForeground"), 0.0f);
  EXPECT_EQ(Variables.FindRef("r.Reflections.Denoiser"), 0.0f);
  EXPECT_EQ(Variables.FindRef("r.Shadow.Denoiser"), 0.0f);
  EXPECT_EQ(Variables.FindRef("r.Shadow.Denoiser.TemporalAccumulation"), 1.0f);
  // For a local job this variable must be absent, not merely 0, so that the machine's own value
  // stays in force; the cloud job below sets it to 1.
  EXPECT_FALSE(Variables.Contains("r.RayTracing.Shadows"));
  // A job with warm-up gets 200 engine warm-up frames, and the cloud job below, added without it,
  // gets 0.
  EXPECT_EQ(Local->GetConfiguration()->FindSetting<UMoviePipelineAntiAliasingSetting>()->EngineWarmUpCount, 200);

  UKelvoRenderPipelineExecutorJob* Cloud = Add(Still(), false, false, "", /*bCloud=*/true);
  const auto& CloudVariables =
      Cloud->GetConfiguration()->FindSetting<UMoviePipelineConsoleVariableSetting>()->ConsoleVariables;
  // These are forced on for cloud jobs, regardless of the local job queued just before from the
  // same default.
  for (const char* Name : {"r.RayTracing.Shadows", "r.ReflectionMethod", "r.Lumen.HardwareRayTracing",
                           "r.Lumen.DiffuseIndirect.Allow", "r.Lumen.Reflections.Allow"})
    EXPECT_EQ(CloudVariables.FindRef(Name), 1.0f) << Name;
  EXPECT_EQ(CloudVariables.FindRef("r.RayTracing.Translucency"), 0.0f);
  EXPECT_EQ(CloudVariables.FindRef("r.Lumen.HardwareRayTracing.LightingMode"), 2.0f);
  EXPECT_EQ(Cloud->GetConfiguration()->FindSetting<UMoviePipelineAntiAliasingSetting>()->EngineWarmUpCount, 0);

  // Checked after both jobs were built: the settings that the setup adds must land in the job's
  // configuration and not in the shared default.
  EXPECT_EQ(Default->FindSetting<UMoviePipelineConsoleVariableSetting>(), nullptr) << "the default is never changed";
  EXPECT_EQ(Default->FindSetting<UKelvoRenderPipelineDeferredPass>(), nullptr);
}

TEST_F(JobConfiguration, EveryConsoleVariableTheConfigurationSetsIsAcceptedQuietly) {
  UKelvoRenderPipelineExecutorJob* Cloud = Add(Still(), false, false, "", /*bCloud=*/true);
  ASSERT_NE(Cloud, nullptr);
  auto* Setting = Cloud->GetConfiguration()->FindSetting<UMoviePipelineConsoleVariableSetting>();
  ASSERT_NE(Setting, nullptr);
  // The names are read from the configuration itself, so a variable added to the setup later is
  // covered here without a change to this test.
  for (const auto& [Name, Value] : Setting->ConsoleVariables)
    EXPECT_NE(IConsoleManager::Get().FindConsoleVariable(Name), nullptr) << Name << " is not registered";
  // The capture starts before both calls, so a complaint while the values are applied or while
  // they are taken back is noticed.
  FScopedLogCapture Log;
  Setting->SetupForPipeline(nullptr);
  Setting->TeardownForPipeline(nullptr);
  EXPECT_FALSE(Log.Contains("no such variable"));
}

TEST_F(JobConfiguration, QueueJobsCarryTheJobsNamesAndFlags) {
  FRenderJob Job = Still();
  Job.bAutoFrame = true;
  Job.CameraPresetToApply = "preset-id";
  // The ids are carried whole, with the part before the colon, and the model keeps its full path.
  // Shortening them for a file name is left to the filename resolver.
  Job.Settings.CurrentScene = FName("SceneHDR:HDR");
  Job.Settings.CurrentHDR = FName("SceneHDR:Studio");
  Job.Settings.ModelFile = "/models/chair.glb";
  Job.Settings.CurrentLightRig = "rig-id";
  UKelvoRenderPipelineExecutorJob* Queued = Add(Job);
  ASSERT_NE(Queued, nullptr);
  EXPECT_EQ(Queued->SceneID, "SceneHDR:HDR");
  EXPECT_EQ(Queued->HdrID, "SceneHDR:Studio");
  EXPECT_EQ(Queued->ModelFileName, "/models/chair.glb");
  EXPECT_EQ(Queued->LightingID, "rig-id");
  EXPECT_EQ(Queued->ViewPresetName, "preset-id");
  EXPECT_TRUE(Queued->bIsAutoFrame);
  EXPECT_EQ(Queued->Sequence, FSoftObjectPath::FromObject(Sequence));

  // A job without these settings must give empty strings, not text made from an unset name.
  UKelvoRenderPipelineExecutorJob* Bare = Add(Still());
  EXPECT_EQ(Bare->SceneID, "");
  EXPECT_EQ(Bare->ModelFileName, "");
  EXPECT_EQ(Bare->LightingID, "");
  EXPECT_FALSE(Bare->bIsAutoFrame);

  // Counted after two good jobs, so the check compares against a queue that is in use. The second
  // call has no queue at all and must return without touching one.
  const std::size_t Before = Queue->GetJobs().size();
  Library::AddJobToQueue(Queue, nullptr, Default, Still(), false, false, false, false, false, "");
  Library::AddJobToQueue(nullptr, Sequence, Default, Still(), false, false, false, false, false, "");
  EXPECT_EQ(Queue->GetJobs().size(), Before) << "no sequence or queue: nothing added";
}

TEST_F(JobConfiguration, TheQueueCopyKeepsTheApplicationsFields) {
  FRenderJob Job = Still();
  Job.Settings.CurrentScene = FName("Pack:Row");
  Job.bAlphaMask = true;
  // The result is not looked at here; if the job were refused, the count of the copied queue would
  // show it.
  Add(Job);
  UMoviePipelineQueue* Copy = NewObject<UMoviePipelineQueue>();
  Copy->CopyFrom(Queue);
  ASSERT_EQ(Copy->GetJobs().size(), 1u);
  // The cast succeeds only if the copy keeps the application's job class; a plain engine job would
  // have lost SceneID and the alpha flag.
  auto* Copied = Cast<UKelvoRenderPipelineExecutorJob>(Copy->GetJobs().front());
  ASSERT_NE(Copied, nullptr);
  EXPECT_EQ(Copied->SceneID, "Pack:Row");
  EXPECT_TRUE(Copied->bIsAlphaJob);
  // The configuration has to be copied along with the job, including the pass and the stencil
  // layer fitted for alpha.
  ASSERT_NE(Pass(Copied), nullptr);
  EXPECT_EQ(Pass(Copied)->StencilLayers, std::vector<FName>{FName("SubjectLayer")});
}

}  // namespace
