/*
 * Supplies the job-wide values a render reads: output setting, frame rate, file-name arguments and
 * the combined settings list. User settings live in the base class; transient ones are held here
 * by weak pointer and appended after them. Transient settings exist only after
 * InitializeTransientSettings has run, and CopyFrom discards them again.
 */
#include "engine/movie_pipeline/MoviePipelineMasterConfig.h"

#include "engine/movie_pipeline/MoviePipelineAntiAliasingSetting.h"
#include "engine/movie_pipeline/MoviePipelineExecutorJob.h"
#include "engine/movie_pipeline/MoviePipelineOutputSetting.h"
#include "engine/sequencer/LevelSequence.h"

KELVO_IMPLEMENT_CLASS(UMoviePipelineMasterConfig, "MoviePipelineMasterConfig", "/Script/MovieRenderPipelineCore")

void UMoviePipelineMasterConfig::PostInitProperties() {
  Super::PostInitProperties();
  // Finds before adding, so a setting already present is not doubled.
  FindOrAddSetting<UMoviePipelineOutputSetting>();
}

UMoviePipelineOutputSetting* UMoviePipelineMasterConfig::GetOutputSettings() const {
  return FindSetting<UMoviePipelineOutputSetting>();
}

FFrameRate UMoviePipelineMasterConfig::GetEffectiveFrameRate(const ULevelSequence* InSequence) const {
  // The custom rate wins even when a sequence is given.
  if (const UMoviePipelineOutputSetting* output = GetOutputSettings(); output && output->bUseCustomFrameRate)
    return output->OutputFrameRate;
  // A sequence without a movie scene also falls through to 30/1.
  if (InSequence)
    if (const UMovieScene* scene = InSequence->GetMovieScene()) return scene->GetDisplayRate();
  return FFrameRate(30, 1);
}

void UMoviePipelineMasterConfig::GetFormatArguments(FMoviePipelineFormatArgs& InOutFormatArgs,
                                                    bool bIncludeAllSettings) const {
  // Without a job the job's arguments are still added, with empty text, so their names remain
  // known to the format.
  const UMoviePipelineExecutorJob* job = InOutFormatArgs.InJob;
  const FString sequenceName = job ? job->Sequence.GetAssetName() : FString();
  const FString levelName = job ? job->Map.GetAssetName() : FString();
  // One clock reading serves all date and time arguments, so they agree even across midnight.
  const FDateTime now = FDateTime::Now();
  TMap<FString, FString>& args = InOutFormatArgs.FilenameArguments;
  args.Add("job_name", job ? job->JobName : FString());
  args.Add("level_name", levelName);
  args.Add("sequence_name", sequenceName);
  // If the sequence does not resolve, the rate falls back to the custom one or 30/1, while the
  // name still comes from the asset reference.
  const ULevelSequence* sequence = job ? Cast<ULevelSequence>(job->Sequence.ResolveObject()) : nullptr;
  const FFrameRate rate = GetEffectiveFrameRate(sequence);
  // "%g" keeps six significant digits and drops trailing zeros: 30/1 gives "30", 24000/1001 gives
  // "23.976".
  args.Add("frame_rate", kelvo::str::Printf("%g", rate.AsDecimal()));
  args.Add("date", now.ToString("%Y.%m.%d"));
  args.Add("year", now.ToString("%Y"));
  args.Add("month", now.ToString("%m"));
  args.Add("day", now.ToString("%d"));
  args.Add("time", now.ToString("%H.%M.%S"));
  args.Add("job_author", job ? job->Author : FString());
  InOutFormatArgs.FileMetadata.Add("unreal/sequenceName", sequenceName);
  InOutFormatArgs.FileMetadata.Add("unreal/levelName", levelName);

  const std::vector<UMoviePipelineSetting*> settings = bIncludeAllSettings ? GetAllSettings() : GetUserSettings();
  // Runs last, so a setting finds the job's arguments already in the map. Disabled settings add
  // nothing.
  for (const UMoviePipelineSetting* setting : settings)
    if (setting->IsEnabled()) setting->GetFormatArguments(InOutFormatArgs);
}

void UMoviePipelineMasterConfig::InitializeTransientSettings() {
  // The old objects are marked before the list is cleared, because the list is how they are
  // reached here. Repeated calls therefore replace transient settings instead of piling them up.
  for (const TWeakObjectPtr<UMoviePipelineSetting>& s : TransientSettings)
    if (UMoviePipelineSetting* setting = s.Get()) setting->MarkAsGarbage();
  TransientSettings.clear();
  if (!FindSetting<UMoviePipelineAntiAliasingSetting>())
    if (auto* antiAliasing = NewObject<UMoviePipelineAntiAliasingSetting>(this))
      TransientSettings.emplace_back(antiAliasing);
}

std::vector<UMoviePipelineSetting*> UMoviePipelineMasterConfig::GetTransientSettings() const {
  std::vector<UMoviePipelineSetting*> out;
  for (const TWeakObjectPtr<UMoviePipelineSetting>& s : TransientSettings)
    if (UMoviePipelineSetting* setting = s.Get()) out.push_back(setting);
  return out;
}

std::vector<UMoviePipelineSetting*> UMoviePipelineMasterConfig::GetAllSettings() const {
  std::vector<UMoviePipelineSetting*> out = GetUserSettings();
  const std::vector<UMoviePipelineSetting*> transient = GetTransientSettings();
  out.insert(out.end(), transient.begin(), transient.end());
  return out;
}

void UMoviePipelineMasterConfig::CopyFrom(const UMoviePipelineConfigBase& InConfig) {
  // Copying onto itself must stop here, or the cleanup below would drop this configuration's own
  // transient settings.
  if (&InConfig == this) return;
  Super::CopyFrom(InConfig);
  // The transient settings were chosen for the old user list, so they go;
  // InitializeTransientSettings has to run again to match the new one.
  for (const TWeakObjectPtr<UMoviePipelineSetting>& s : TransientSettings)
    if (UMoviePipelineSetting* setting = s.Get()) setting->MarkAsGarbage();
  TransientSettings.clear();
}
