/*
 * Gives outputs the common steps for placing a merged frame's passes on disk. GetFrameTarget
 * gathers the pipeline, output setting, colour choice and shot list, and its result feeds the
 * static ResolvePassFilePath and ShotOf. ResolvePassFilePath dereferences the target's pipeline
 * and output setting unchecked, so it may be called only after GetFrameTarget returned true.
 */
#include "engine/movie_pipeline/MoviePipelineOutputBase.h"

#include "engine/core/Paths.h"
#include "engine/movie_pipeline/MoviePipeline.h"
#include "engine/movie_pipeline/MoviePipelineColorSetting.h"
#include "engine/movie_pipeline/MoviePipelineMasterConfig.h"
#include "engine/movie_pipeline/MoviePipelineOutputSetting.h"

KELVO_IMPLEMENT_CLASS(UMoviePipelineOutputBase, "MoviePipelineOutputBase", "/Script/MovieRenderPipelineCore")

bool UMoviePipelineOutputBase::GetFrameTarget(FFrameTarget& Out) const {
  Out = FFrameTarget();
  Out.Pipeline = GetPipeline();
  const UMoviePipelineMasterConfig* Config = Out.Pipeline ? Out.Pipeline->GetPipelineMasterConfig() : nullptr;
  Out.Output = Config ? Config->GetOutputSettings() : nullptr;
  // An output setting implies a configuration and a pipeline, so both are non-null below. On
  // false, Pipeline may still be filled in.
  if (!Out.Output) return false;
  const auto* Color = Config->FindSetting<UMoviePipelineColorSetting>();
  // A missing colour setting counts as no transform and leaves the sRGB step on.
  Out.bConvertToSrgb = !(Color && Color->OCIOConfiguration.bIsEnabled);
  Out.Shots = Out.Pipeline->GetActiveShotList();
  return true;
}

FString UMoviePipelineOutputBase::ResolvePassFilePath(const FFrameTarget& Target, const FString& Format,
                                                      const FMoviePipelinePassIdentifier& Pass,
                                                      const FString& Extension,
                                                      const FMoviePipelineMergerOutputFrame& Frame,
                                                      FMoviePipelineFormatArgs& OutArgs) {
  FString PathFormat = Target.Output->OutputDirectory;
  // Adds one separator only where neither side has it: "out" and "a" give "out/a", while "out/"
  // stays as it is. An empty folder leaves Format alone.
  if (!PathFormat.empty() && PathFormat.back() != '/' && PathFormat.back() != '\\' && !Format.starts_with("/"))
    PathFormat += "/";
  PathFormat += Format;
  TMap<FString, FString> Overrides;
  Overrides.Add("render_pass", Pass.Name);
  Overrides.Add("ext", Extension);
  FString Path;
  Target.Pipeline->ResolveFilenameFormatArguments(PathFormat, Overrides, Path, OutArgs, &Frame.FrameOutputState, 0);
  // Checked after expansion, since tokens can decide how the path begins.
  if (FPaths::IsRelative(Path)) Path = FPaths::ConvertRelativePathToFull(Path);
  return Path;
}

UMoviePipelineExecutorShot* UMoviePipelineOutputBase::ShotOf(const FFrameTarget& Target,
                                                             const FMoviePipelineMergerOutputFrame& Frame) {
  const int32 Index = Frame.FrameOutputState.ShotIndex;
  // With 3 shots, indices 0 to 2 are valid; 3 or -1 gives null, which callers must expect.
  return Index >= 0 && Index < static_cast<int32>(Target.Shots.size()) ? Target.Shots[static_cast<std::size_t>(Index)]
                                                                       : nullptr;
}
