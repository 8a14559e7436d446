/*
 * Checks how a format string with tokens in braces becomes the finished file path of a render job.
 * The fixture sets up a job with four-digit frame padding and a png extension; a test then changes
 * the job, the parameters or the output setting and calls Resolve, which returns the path and
 * leaves the merged arguments in LastArgs. Output belongs to the configuration of Job, so a change
 * made through it counts for the next Resolve. Files that have to exist are written to a temporary
 * folder named after the process id.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "engine/core/Log.h"
#include "engine/movie_pipeline/MoviePipelineExecutorJob.h"
#include "engine/movie_pipeline/MoviePipelineMasterConfig.h"
#include "engine/movie_pipeline/MoviePipelineOutputSetting.h"
#include "render/pipeline/KelvoRenderPipelineExecutorJob.h"
#include "render/pipeline/KelvoRenderPipelineLibrary.h"
#include "render/pipeline/KelvoRenderPipelineSetting.h"

namespace {

class FilenameResolve : public ::testing::Test {
 protected:
  void SetUp() override {
    Job = NewObject<UKelvoRenderPipelineExecutorJob>();
    Job->JobName = "front";
    Job->GetConfiguration()->FindOrAddSetting<UKelvoRenderPipelineSetting>();
    Output = Job->GetConfiguration()->GetOutputSettings();
    Output->ZeroPadFrameNumbers = 4;
    Params.Job = Job;
    Params.FileNameFormatOverrides.Add("ext", "png");
    // The process id keeps two test programs that run at the same time out of each other's folder.
    Folder = std::filesystem::temp_directory_path() / ("kelvo-resolve-" + std::to_string(::getpid()));
    std::filesystem::create_directories(Folder);
  }
  void TearDown() override {
    // With an error_code, a failed removal cannot throw out of TearDown.
    std::error_code Ignored;
    std::filesystem::remove_all(Folder, Ignored);
  }
  FString Resolve(const FString& Format) {
    FString Path;
    FMoviePipelineFormatArgs Args;
    UKelvoRenderPipelineLibrary::KelvoResolveFilenameFormatArguments(Format, Params, Path, Args);
    LastArgs = Args;
    return Path;
  }
  FString InFolder(const FString& Name) const { return (Folder / Name).string(); }

  UKelvoRenderPipelineExecutorJob* Job = nullptr;
  UMoviePipelineOutputSetting* Output = nullptr;
  FMoviePipelineFilenameResolveParams Params;
  FMoviePipelineFormatArgs LastArgs;
  std::filesystem::path Folder;
};

TEST_F(FilenameResolve, FrameNumbersArePaddedWithTheOutputSettingsCount) {
  struct FCase {
    int32 Frame;
    int32 Offset;
    bool bRelative;
    const char* Expected;
  };
  // An offset of 3 turns frame 7 into 10 before padding, hence 0010. The minus sign of -7 is not
  // counted as one of the four digits, and the relative case prints FrameNumberRel, 2, in place of
  // 7.
  const FCase Cases[] = {
      {7, 0, false, "/r/0007.png"},
      {-7, 0, false, "/r/-0007.png"},
      {7, 3, false, "/r/0010.png"},
      {7, 0, true, "/r/0002.png"},
  };
  for (const FCase& Case : Cases) {
    Params.FrameNumber = Case.Frame;
    Params.FrameNumberRel = 2;
    Params.AdditionalFrameNumberOffset = Case.Offset;
    Params.bForceRelativeFrameNumbers = Case.bRelative;
    EXPECT_EQ(Resolve("/r/{frame_number}"), Case.Expected) << Case.Frame;
  }
}

TEST_F(FilenameResolve, ApplicationTokensAndTheResolversOwn) {
  // The scene token keeps what follows the colon, the model token drops the folder and the last
  // extension, so car.v2.glb gives car.v2, and the slashes of the lighting id disappear.
  Job->SceneID = "SceneHDR:HDR";
  Job->ModelFileName = "/models/car.v2.glb";
  Job->LightingID = "Key/Fill/Rim";
  Job->ViewPresetName = "Front";
  Job->bIsAlphaJob = true;
  EXPECT_EQ(Resolve("/r/{scene}_{model}_{lighting}_{view_preset}_{alpha}"), "/r/HDR_car.v2_KeyFillRim_Front_True.png");
  EXPECT_EQ(Resolve("/r/{job_name}_{version}_[{job_author}]{file_dup}"), "/r/front_v000_[].png");
  EXPECT_EQ(Resolve("/r/{camera_name}_{shot_name}"), "/r/NoCamera_NoShot.png");
  EXPECT_EQ(LastArgs.FileMetadata.FindRef("unreal/jobName"), "front");
  EXPECT_EQ(LastArgs.FilenameArguments.FindRef("file_dup"), "");
}

TEST_F(FilenameResolve, HostileIdsCannotLeaveTheFolder) {
  Job->SceneID = "Pack:../../etc";
  Job->ModelFileName = "/models/..glb";
  Job->LightingID = "../..";
  Job->ViewPresetName = "C:\\Windows";
  const FString Path = Resolve("/r/{scene}{model}{lighting}{view_preset}");
  // One file name inside /r: tokens run together may hold two dots, but never a folder of their own.
  EXPECT_TRUE(Path.starts_with("/r/")) << Path;
  // The search starts at index 3, just behind "/r/", so a slash found there would mean one more
  // folder.
  EXPECT_EQ(Path.find('/', 3), FString::npos) << Path;
  EXPECT_NE(Path, "/r/...png");
}

TEST_F(FilenameResolve, OneTrailingDotGoesAndBackslashesTurnIntoSlashes) {
  // The empty preset leaves "front." and its dot goes before ".png" is added. "front.." loses one
  // dot in the same way and ends as "front..png".
  EXPECT_EQ(Resolve("/r/front.{view_preset}"), "/r/front.png");
  EXPECT_EQ(Resolve("/r/front..{view_preset}"), "/r/front..png") << "only one dot is removed";
  EXPECT_EQ(Resolve("C:\\r\\front"), "C:/r/front.png");
}

TEST_F(FilenameResolve, OverridesComeLastAndIgnoreCase) {
  Params.FileNameFormatOverrides.Add("Render_Pass", "FinalImage");
  // The key differs in case from the {scene} token and must still win over "Theirs", which the job
  // itself supplies.
  Params.FileNameFormatOverrides.Add("SCENE", "Mine");
  Job->SceneID = "Pack:Theirs";
  EXPECT_EQ(Resolve("/r/{render_pass}_{scene}"), "/r/FinalImage_Mine.png");
}

TEST_F(FilenameResolve, ExistingFilesGetADuplicateNumberWhereTheTokenStands) {
  Output->bOverrideExistingOutput = false;
  const FString Format = InFolder("front{file_dup}");
  // The number depends on what is on disk: with front.png there the result is (2), and once that
  // file exists too it is (3).
  std::ofstream(InFolder("front.png")) << "x";
  EXPECT_EQ(Resolve(Format), InFolder("front_(2).png"));
  std::ofstream(InFolder("front_(2).png")) << "x";
  EXPECT_EQ(Resolve(Format), InFolder("front_(3).png"));
  EXPECT_EQ(LastArgs.FilenameArguments.FindRef("file_dup"), "") << "the merged arguments keep the empty value";
  EXPECT_EQ(Resolve(InFolder("front")), InFolder("front.png")) << "without the token the file is written over";
  Output->bOverrideExistingOutput = true;
  EXPECT_EQ(Resolve(Format), InFolder("front.png"));
}

TEST_F(FilenameResolve, WithoutAJobNothingIsResolved) {
  Params.Job = nullptr;
  // Path and Args start with content of their own, so that a write before the early return would
  // show.
  FString Path = "kept";
  FMoviePipelineFormatArgs Args;
  Args.FilenameArguments.Add("mine", "1");
  FScopedLogCapture Log;
  UKelvoRenderPipelineLibrary::KelvoResolveFilenameFormatArguments("/r/{frame_number}", Params, Path, Args);
  EXPECT_EQ(Path, "kept");
  EXPECT_EQ(Args.FilenameArguments.Num(), 1u);
  ASSERT_FALSE(Log.GetLines().empty());
  EXPECT_EQ(Log.GetLines().back().Message,
            "Cannot resolve Filename Format Arguments without a Job to pull settings from.");
  EXPECT_EQ(Log.GetLines().back().Verbosity, ELogVerbosity::Error);
}

TEST_F(FilenameResolve, AnEngineJobHasNoApplicationTokens) {
  auto* EngineJob = NewObject<UMoviePipelineExecutorJob>();
  // The engine job gets the same setting as the fixture's job, which leaves the job's class as the
  // difference. Tokens without a value stay in the path as written.
  EngineJob->GetConfiguration()->FindOrAddSetting<UKelvoRenderPipelineSetting>();
  Params.Job = EngineJob;
  EXPECT_EQ(Resolve("/r/{scene}_{lighting}"), "/r/{scene}_{lighting}.png");
}

}  // namespace
