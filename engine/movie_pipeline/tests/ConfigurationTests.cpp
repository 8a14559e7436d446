/*
 * Checks how render settings are stored, copied and applied, and how output file names are built
 * from them. MakeMaster fills a configuration that the copy tests push through a job and then
 * through a queue; a change on one side must not show on the other. The console variable test
 * calls a setting's setup and teardown by hand, without a pipeline. The resolver tests share a
 * fixture that builds a queue, a job and its output setting; they change the parameters or that
 * setting and compare the path that comes back.
 */
#include <gtest/gtest.h>

#include "engine/core/ConsoleManager.h"
#include "engine/core/FileHelper.h"
#include "engine/core/tests/TempDir.h"
#include "engine/movie_pipeline/MoviePipelineAntiAliasingSetting.h"
#include "engine/movie_pipeline/MoviePipelineColorSetting.h"
#include "engine/movie_pipeline/MoviePipelineConsoleVariableSetting.h"
#include "engine/movie_pipeline/MoviePipelineDeferredPasses.h"
#include "engine/movie_pipeline/MoviePipelineFilenameResolver.h"
#include "engine/movie_pipeline/MoviePipelineImageSequenceOutput.h"
#include "engine/movie_pipeline/MoviePipelineMasterConfig.h"
#include "engine/movie_pipeline/MoviePipelineOutputSetting.h"
#include "engine/movie_pipeline/MoviePipelineQueue.h"

namespace {

// A job class with fields of its own, as an application's would be.
class UTestExecutorJob : public UMoviePipelineExecutorJob {
  KELVO_CLASS(UTestExecutorJob, UMoviePipelineExecutorJob)
 public:
  // The base fields go first through Super. The source may be a plain job, in which case the cast
  // gives null and SceneID keeps its value.
  void CopyPropertiesFrom(const UMoviePipelineExecutorJob& Source) override {
    Super::CopyPropertiesFrom(Source);
    if (const auto* from = Cast<UTestExecutorJob>(&Source)) SceneID = from->SceneID;
  }
  FString SceneID;
};
KELVO_IMPLEMENT_CLASS(UTestExecutorJob, "TestExecutorJob", "/Script/MoviePipelineTests")

UMoviePipelineMasterConfig* MakeMaster() {
  // The values set here differ from those the copy test writes later (8x8, 9 samples, a second
  // layer), so a setting shared between master and copy would show up.
  auto* master = NewObject<UMoviePipelineMasterConfig>();
  UMoviePipelineOutputSetting* output = master->GetOutputSettings();
  output->OutputResolution = FIntPoint(640, 480);
  output->FileNameFormat = "{sequence_name}";
  master->FindOrAddSetting<UMoviePipelineAntiAliasingSetting>()->SpatialSampleCount = 4;
  master->FindOrAddSetting<UMoviePipelineConsoleVariableSetting>()->ConsoleVariables.Add("r.Test", 1.0f);
  master->FindOrAddSetting<UMoviePipelineDeferredPass>()->StencilLayers.push_back(FName("Layer"));
  master->FindOrAddSetting<UMoviePipelineImageSequenceOutput_PNG>();
  return master;
}

TEST(MoviePipelineConfiguration, AMasterAlwaysHasAnOutputSetting) {
  auto* master = NewObject<UMoviePipelineMasterConfig>();
  ASSERT_NE(master->GetOutputSettings(), nullptr);
  // Just one setting after the getter has been called: asking for the output setting must not add
  // another.
  EXPECT_EQ(master->GetUserSettings().size(), 1u);
  EXPECT_EQ(master->FindOrAddSetting<UMoviePipelineOutputSetting>(), master->GetOutputSettings()) << "found, not added";
}

TEST(MoviePipelineConfiguration, FindOrAddSkipsDisabledSettingsUnlessAsked) {
  auto* master = NewObject<UMoviePipelineMasterConfig>();
  auto* color = master->FindOrAddSetting<UMoviePipelineColorSetting>();
  // Disabling leaves the setting in the master. The plain lookup passes over it, and passing true
  // makes the lookup count it.
  color->SetIsEnabled(false);
  EXPECT_EQ(master->FindSetting<UMoviePipelineColorSetting>(), nullptr);
  EXPECT_EQ(master->FindSetting<UMoviePipelineColorSetting>(true), color);
  EXPECT_EQ(master->FindOrAddSetting<UMoviePipelineColorSetting>(true), color);
  auto* added = master->FindOrAddSetting<UMoviePipelineColorSetting>();
  EXPECT_NE(added, color) << "a disabled setting does not count, so a new one is added";
  // Settings of one class can stand side by side: the disabled one and the new enabled one make 2.
  EXPECT_EQ(master->FindSettings<UMoviePipelineColorSetting>(true).size(), 2u);
  // A base class finds its subclasses.
  master->FindOrAddSetting<UMoviePipelineDeferredPass_PathTracer>();
  EXPECT_NE(master->FindSetting<UMoviePipelineDeferredPassBase>(), nullptr);
  EXPECT_EQ(master->FindOrAddSettingByClass(UMoviePipelineQueue::StaticClass()), nullptr) << "not a setting";
}

TEST(MoviePipelineConfiguration, AJobsConfigurationIsACopyIndependentOfTheMaster) {
  UMoviePipelineMasterConfig* master = MakeMaster();
  auto* queue = NewObject<UMoviePipelineQueue>();
  UMoviePipelineExecutorJob* job = queue->AllocateNewJob(nullptr);
  ASSERT_NE(job, nullptr);
  ASSERT_NE(job->GetConfiguration(), nullptr);
  // A new job brings a configuration of its own, so it can be used before SetConfiguration is
  // called.
  EXPECT_EQ(job->GetConfiguration()->GetName(), "DefaultConfig");
  job->SetConfiguration(master);
  UMoviePipelineMasterConfig* copy = job->GetConfiguration();
  ASSERT_NE(copy, master);
  EXPECT_TRUE(copy->IsIn(job));
  ASSERT_EQ(copy->GetUserSettings().size(), master->GetUserSettings().size());
  // Compared index by index, so the copy must keep the master's order as well as its classes. Each
  // setting has to be a new object owned by the copy; a shared pointer would fail the first check.
  for (std::size_t i = 0; i < copy->GetUserSettings().size(); ++i) {
    EXPECT_NE(copy->GetUserSettings()[i], master->GetUserSettings()[i]);
    EXPECT_EQ(copy->GetUserSettings()[i]->GetClass(), master->GetUserSettings()[i]->GetClass());
    EXPECT_TRUE(copy->GetUserSettings()[i]->IsIn(copy));
  }
  EXPECT_EQ(copy->GetOutputSettings()->OutputResolution, FIntPoint(640, 480));
  EXPECT_EQ(copy->FindSetting<UMoviePipelineAntiAliasingSetting>()->SpatialSampleCount, 4);
  ASSERT_NE(copy->FindSetting<UMoviePipelineDeferredPass>(), nullptr);
  EXPECT_EQ(copy->FindSetting<UMoviePipelineDeferredPass>()->StencilLayers.size(), 1u);

  // Changing the copy leaves the master as it was, and the other way round.
  copy->GetOutputSettings()->OutputResolution = FIntPoint(8, 8);
  // The map and the layer list are the cases a shallow copy would get wrong: each grows to two
  // entries here while the master must stay at one.
  copy->FindSetting<UMoviePipelineConsoleVariableSetting>()->ConsoleVariables.Add("r.Other", 2.0f);
  copy->FindSetting<UMoviePipelineDeferredPass>()->StencilLayers.push_back(FName("Second"));
  // This adds a whole setting to the copy, so the two setting lists must be separate too, not just
  // the objects in them.
  copy->FindOrAddSetting<UMoviePipelineColorSetting>()->OCIOConfiguration.bIsEnabled = true;
  EXPECT_EQ(master->GetOutputSettings()->OutputResolution, FIntPoint(640, 480));
  EXPECT_EQ(master->FindSetting<UMoviePipelineConsoleVariableSetting>()->ConsoleVariables.Num(), 1u);
  EXPECT_EQ(master->FindSetting<UMoviePipelineDeferredPass>()->StencilLayers.size(), 1u);
  EXPECT_EQ(master->FindSetting<UMoviePipelineColorSetting>(), nullptr);
  master->FindSetting<UMoviePipelineAntiAliasingSetting>()->SpatialSampleCount = 9;
  EXPECT_EQ(copy->FindSetting<UMoviePipelineAntiAliasingSetting>()->SpatialSampleCount, 4);

  // A second copy replaces the first one's settings.
  job->SetConfiguration(master);
  EXPECT_EQ(job->GetConfiguration(), copy) << "the job keeps its own object";
  // The colour setting added to the copy above has to be gone, or the copy would hold one more
  // than the master. The 8x8 resolution must likewise be back at 640x480.
  EXPECT_EQ(copy->GetUserSettings().size(), master->GetUserSettings().size());
  EXPECT_EQ(copy->GetOutputSettings()->OutputResolution, FIntPoint(640, 480));
  job->SetConfiguration(nullptr);
  EXPECT_EQ(copy->GetUserSettings().size(), master->GetUserSettings().size()) << "null changes nothing";
}

TEST(MoviePipelineQueue, CopyFromDuplicatesEveryJobWithItsClassAndFields) {
  auto* staging = NewObject<UMoviePipelineQueue>();
  auto* target = NewObject<UMoviePipelineQueue>();
  // The target starts with a job of its own, so the count of 1 after the copy shows that its jobs
  // are replaced and not added to.
  target->AllocateNewJob(nullptr);
  auto* job = Cast<UTestExecutorJob>(staging->AllocateNewJob(UTestExecutorJob::StaticClass()));
  ASSERT_NE(job, nullptr);
  job->JobName = "front";
  job->SceneID = "Pack:Studio";
  job->Sequence = FSoftObjectPath("/Game/Seq.Seq");
  job->SetConfiguration(MakeMaster());
  // The refused class must not leave a job behind either, or the target would end up with two.
  EXPECT_EQ(staging->AllocateNewJob(UMoviePipelineQueue::StaticClass()), nullptr) << "not a job class";

  // Only a difference in the serial number is checked, not by how much it moves, so one copy may
  // raise it by several steps.
  const int32 serial = target->GetQueueSerialNumber();
  target->CopyFrom(staging);
  EXPECT_NE(target->GetQueueSerialNumber(), serial);
  ASSERT_EQ(target->GetJobs().size(), 1u);
  // The cast succeeds only if the copy was made with the source job's class; a plain base job
  // would have lost SceneID.
  auto* copy = Cast<UTestExecutorJob>(target->GetJobs()[0]);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, job);
  EXPECT_TRUE(copy->IsIn(target));
  EXPECT_EQ(copy->JobName, "front");
  EXPECT_EQ(copy->SceneID, "Pack:Studio");
  EXPECT_EQ(copy->Sequence, job->Sequence);
  // The configuration must be copied along with the job, since sharing it would let an edit in one
  // queue reach the other.
  EXPECT_NE(copy->GetConfiguration(), job->GetConfiguration());
  EXPECT_EQ(copy->GetConfiguration()->GetOutputSettings()->OutputResolution, FIntPoint(640, 480));

  const int32 afterCopy = target->GetQueueSerialNumber();
  target->CopyFrom(nullptr);
  EXPECT_EQ(target->GetQueueSerialNumber(), afterCopy) << "a null queue changes nothing";
  EXPECT_EQ(target->GetJobs().size(), 1u);
  // The target still holds one job here, so an empty source has to clear it.
  target->CopyFrom(NewObject<UMoviePipelineQueue>());
  EXPECT_NE(target->GetQueueSerialNumber(), afterCopy) << "an empty copy still counts";
  EXPECT_TRUE(target->GetJobs().empty());
}

TEST(MoviePipelineConsoleVariables, OverridesAreAppliedAtSetupAndRestoredAtTeardown) {
  // The starting values 3 and 0.25 are what teardown has to bring back. Overrides are stored as
  // floats whatever the variable's type, so the integer one has to read 9 from 9.0f.
  IConsoleVariable* intVar = IConsoleManager::Get().RegisterConsoleVariable("mp.Test.Int", 3, "test");
  IConsoleVariable* floatVar = IConsoleManager::Get().RegisterConsoleVariable("mp.Test.Float", 0.25f, "test");
  auto* setting = NewObject<UMoviePipelineConsoleVariableSetting>();
  setting->ConsoleVariables.Add("mp.Test.Int", 9.0f);
  setting->ConsoleVariables.Add("mp.Test.Float", 1.5f);
  setting->ConsoleVariables.Add("mp.Test.Missing", 1.0f);
  setting->SetupForPipeline(nullptr);
  EXPECT_EQ(intVar->GetInt(), 9);
  EXPECT_FLOAT_EQ(floatVar->GetFloat(), 1.5f);
  EXPECT_EQ(IConsoleManager::Get().FindConsoleVariable("mp.Test.Missing"), nullptr) << "unknown names are not made";
  setting->TeardownForPipeline(nullptr);
  EXPECT_EQ(intVar->GetInt(), 3);
  EXPECT_FLOAT_EQ(floatVar->GetFloat(), 0.25f);
  // There is no setup in between, so this call has nothing saved to put back and must leave the
  // variable alone.
  setting->TeardownForPipeline(nullptr);
  EXPECT_EQ(intVar->GetInt(), 3) << "a second teardown restores nothing twice";
}

class FResolverTest : public ::testing::Test {
 protected:
  // The job has to exist before its configuration can supply the output setting. googletest builds
  // a new fixture for each test, so changes to params or output do not reach the next one.
  void SetUp() override {
    queue = NewObject<UMoviePipelineQueue>();
    job = queue->AllocateNewJob(nullptr);
    job->JobName = "front";
    output = job->GetConfiguration()->GetOutputSettings();
    output->ZeroPadFrameNumbers = 4;
    params.Job = job;
  }
  // Reads params and output as they are at the moment of the call, so a test can change them
  // between two calls. A failed resolve is recorded but does not stop the test, because
  // googletest's ASSERT macros cannot be used in a function that returns a value.
  FString Resolve(const FString& format) {
    FString path;
    FMoviePipelineFormatArgs args;
    EXPECT_TRUE(kelvo::movie_pipeline::ResolveFilenameFormatArguments(format, params, path, args));
    return path;
  }

  UMoviePipelineQueue* queue = nullptr;
  UMoviePipelineExecutorJob* job = nullptr;
  UMoviePipelineOutputSetting* output = nullptr;
  FMoviePipelineFilenameResolveParams params;
  FTempDir dir;
};

TEST_F(FResolverTest, ExpandsJobAndFrameTokensWithOverridesLast) {
  params.FrameNumber = 7;
  params.FrameNumberRel = 2;
  params.FileNameFormatOverrides.Add("ext", "png");
  // The job is named "front", so "override" in the path shows that overrides win over the job's
  // own values. The format has no extension token, and ".png" is still put at the end.
  params.FileNameFormatOverrides.Add("job_name", "override");
  EXPECT_EQ(Resolve(dir / "{job_name}.{frame_number}.{frame_number_rel}_{version}"),
            dir / "override.0007.0002_v000.png");
  params.bForceRelativeFrameNumbers = true;
  EXPECT_EQ(Resolve(dir / "{frame_number}"), dir / "0002.png");
  // Both offsets are added to the relative frame number that is still forced from above: 2 + 10 +
  // 100 = 112, padded to four digits as 0112.
  output->FrameNumberOffset = 10;
  params.AdditionalFrameNumberOffset = 100;
  EXPECT_EQ(Resolve(dir / "{frame_number}"), dir / "0112.png");
  EXPECT_EQ(Resolve(dir / "{camera_name}_{shot_name}"), dir / "NoCamera_NoShot.png");
  params.CameraNameOverride = "Cam";
  EXPECT_EQ(Resolve(dir / "{camera_name}"), dir / "Cam.png");
}

TEST_F(FResolverTest, ATrailingDotGoesAndBackslashesBecomeSlashes) {
  params.FileNameFormatOverrides.Add("ext", "png");
  params.FileNameFormatOverrides.Add("nothing", "");
  // The empty argument leaves "a.", and without dropping that dot the extension would give
  // "a..png". In the next case "a.." loses one dot and keeps the other.
  EXPECT_EQ(Resolve(dir / "a.{nothing}"), dir / "a.png");
  EXPECT_EQ(Resolve(dir / "a..{nothing}"), dir / "a..png") << "only one dot goes";
  EXPECT_EQ(Resolve(dir / "sub\\a"), dir / "sub/a.png");
}

TEST_F(FResolverTest, AnExistingFileGetsADuplicateNumberWhenOverwritingIsOff) {
  params.FileNameFormatOverrides.Add("ext", "png");
  const FString first = dir / "front.png";
  ASSERT_TRUE(FFileHelper::SaveStringToFile("x", first));
  EXPECT_EQ(Resolve(dir / "front{file_dup}"), first) << "overwriting is allowed by default";
  // Numbering starts at 2, the plain name being the first. With front.png and front_(2).png both
  // on disk the search goes on to 3.
  output->bOverrideExistingOutput = false;
  EXPECT_EQ(Resolve(dir / "front{file_dup}"), dir / "front_(2).png");
  ASSERT_TRUE(FFileHelper::SaveStringToFile("x", dir / "front_(2).png"));
  EXPECT_EQ(Resolve(dir / "front{file_dup}"), dir / "front_(3).png");
  EXPECT_EQ(Resolve(dir / "front"), first) << "without the token the name cannot change, so it is written over";
}

}  // namespace
