// KelvoResolveFilenameFormatArguments: the engine's naming rules, with the
// job's author taken as it is, version 0 from the pipeline, and a duplicate
// search that always ends.

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/movie_pipeline/MoviePipelineExecutorJob.h"
#include "engine/movie_pipeline/MoviePipelineFilenameResolver.h"
#include "engine/movie_pipeline/MoviePipelineMasterConfig.h"
#include "engine/movie_pipeline/MoviePipelineOutputSetting.h"
#include "engine/movie_pipeline/StringFormat.h"
#include "render/pipeline/KelvoRenderPipelineLibrary.h"
#include "render/pipeline/OutputNaming.h"

// Gathers the format arguments in layers, where a later layer replaces equal keys of an earlier
// one, then expands the format string and searches for a name that can be written. When the job or
// its output setting is absent it logs an error and returns with both outputs untouched.
void UKelvoRenderPipelineLibrary::KelvoResolveFilenameFormatArguments(
    const FString& InFormatString, const FMoviePipelineFilenameResolveParams& InParams, FString& OutFinalPath,
    FMoviePipelineFormatArgs& OutMergedFormatArgs) {
  UMoviePipelineExecutorJob* Job = InParams.Job;
  UMoviePipelineMasterConfig* Config = Job ? Job->GetConfiguration() : nullptr;
  if (!Job) {
    KELVO_LOG(LogKelvoRender, Error, "Cannot resolve Filename Format Arguments without a Job to pull settings from.");
    return;
  }
  const UMoviePipelineOutputSetting* Output = Config ? Config->GetOutputSettings() : nullptr;
  // The engine's master configuration always has one; ours can lose it.
  if (!Output) {
    KELVO_LOG(LogKelvoRender, Error, "Cannot resolve file names of job '%s': its configuration has no output setting",
              Job->JobName.c_str());
    return;
  }

  OutMergedFormatArgs.InJob = Job;
  // Assigned before the configuration and the job add their entries; assigning it later would wipe
  // those out.
  OutMergedFormatArgs.FileMetadata = InParams.FileMetadata;
  Config->GetFormatArguments(OutMergedFormatArgs, true);

  const auto FrameText = [&](int32 Number) {
    // Both offsets are added before the number becomes text: frame 7 with offsets 1000 and 1 is
    // written as 1008.
    return kelvo::render::FrameNumberText(Number + Output->FrameNumberOffset + InParams.AdditionalFrameNumberOffset,
                                          Output->ZeroPadFrameNumbers);
  };
  FString FrameNumber = FrameText(InParams.FrameNumber);
  FString FrameNumberShot = FrameText(InParams.FrameNumberShot);
  const FString FrameNumberRel = FrameText(InParams.FrameNumberRel);
  const FString FrameNumberShotRel = FrameText(InParams.FrameNumberShotRel);
  // The absolute numbers are replaced, not dropped, so a format string that uses them still
  // resolves.
  if (InParams.bForceRelativeFrameNumbers) {
    FrameNumber = FrameNumberRel;
    FrameNumberShot = FrameNumberShotRel;
  }

  const UMoviePipelineExecutorShot* Shot = InParams.ShotOverride;
  FString CameraName = Shot && !Shot->InnerName.empty() ? Shot->InnerName : FString("NoCamera");
  FString ShotName = Shot && !Shot->OuterName.empty() ? Shot->OuterName : FString("NoShot");
  // An override wins over the shot's own name, and the fixed words remain when neither is given.
  if (!InParams.CameraNameOverride.empty()) CameraName = InParams.CameraNameOverride;
  if (!InParams.ShotNameOverride.empty()) ShotName = InParams.ShotNameOverride;
  kelvo::movie_pipeline::GetOutputStateFormatArgs(OutMergedFormatArgs, FrameNumber, FrameNumberShot, FrameNumberRel,
                                                  FrameNumberShotRel, CameraName, ShotName);

  TMap<FString, FString>& Arguments = OutMergedFormatArgs.FilenameArguments;
  const FString Date = InParams.InitializationTime.ToString("%Y.%m.%d");
  const FString Time = InParams.InitializationTime.ToString("%H.%M.%S");
  // Padded to at least three digits: 0 gives v000, 12 gives v012 and 1234 gives v1234.
  const FString Version = kelvo::str::Printf("v%0*d", 3, InParams.InitializationVersion);
  Arguments.Add("date", Date);
  Arguments.Add("time", Time);
  Arguments.Add("job_author", Job->Author);
  Arguments.Add("version", Version);
  TMap<FString, FString>& Metadata = OutMergedFormatArgs.FileMetadata;
  Metadata.Add("unreal/jobDate", Date);
  Metadata.Add("unreal/jobTime", Time);
  Metadata.Add("unreal/jobVersion", kelvo::str::FromInt(InParams.InitializationVersion));
  Metadata.Add("unreal/jobName", Job->JobName);
  Metadata.Add("unreal/jobAuthor", Job->Author);
  // Empty for the first attempt, so the token leaves no trace in a name that is still free.
  Arguments.Add("file_dup", FString());
  // Added last so that the caller's values win over everything set above, the date and version
  // included.
  for (const auto& [Key, Value] : InParams.FileNameFormatOverrides) Arguments.Add(Key, Value);

  // A copy, so the numbers tried during the duplicate search do not end up in the merged arguments
  // given back to the caller.
  FStringFormatNamedArguments Named = Arguments;
  FString Base = kelvo::str::FormatNamed(InFormatString, Named);
  FPaths::NormalizeFilename(Base);
  // The extension brings its own dot, so "shot." with png becomes "shot.png" and not "shot..png".
  if (!Base.empty() && Base.back() == '.') Base.pop_back();
  const FString Extension = kelvo::str::FormatNamed(".{ext}", Named);

  OutFinalPath = kelvo::render::FindWritableName(
      Base + Extension,
      [&](int32 N) {
        // Replaces the empty value and expands the whole format again, so the suffix lands where
        // the format puts it: for N = 2, "{file_dup}" becomes "_(2)".
        Named.Add("file_dup", kelvo::str::Printf("_(%d)", N));
        return kelvo::str::FormatNamed(InFormatString, Named) + Extension;
      },
      Output->bOverrideExistingOutput);
}
