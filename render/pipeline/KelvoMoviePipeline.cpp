#include "render/pipeline/KelvoMoviePipeline.h"

#include <cmath>

#include "engine/movie_pipeline/MoviePipelineMasterConfig.h"
#include "engine/movie_pipeline/MoviePipelineOutputSetting.h"
#include "render/pipeline/KelvoRenderPipelineLibrary.h"

KELVO_IMPLEMENT_CLASS(UKelvoMoviePipeline, "KelvoMoviePipeline", "/Script/KELVO")

void UKelvoMoviePipeline::ResolveFilenameFormatArguments(const FString& InFormatString,
                                                         const TMap<FString, FString>& InFormatOverrides,
                                                         FString& OutFinalPath,
                                                         FMoviePipelineFormatArgs& OutFinalFormatArgs,
                                                         const FMoviePipelineFrameOutputState* InOutputState,
                                                         int32 InFrameNumberOffset) const {
  FMoviePipelineFilenameResolveParams Params;
  if (InOutputState) {
    Params.FrameNumber = InOutputState->SourceFrameNumber;
    Params.FrameNumberShot = InOutputState->CurrentShotSourceFrameNumber;
    Params.FrameNumberRel = InOutputState->OutputFrameNumber;
    Params.FrameNumberShotRel = InOutputState->ShotOutputFrameNumber;
    Params.FileMetadata = InOutputState->FileMetadata;
    const std::vector<UMoviePipelineExecutorShot*> Shots = GetActiveShotList();
    const int32 Shot = InOutputState->ShotIndex;
    if (Shot >= 0 && Shot < static_cast<int32>(Shots.size())) Params.ShotOverride = Shots[static_cast<std::size_t>(Shot)];
  }
  if (const UMoviePipelineMasterConfig* Config = GetPipelineMasterConfig())
    if (const UMoviePipelineOutputSetting* Output = Config->GetOutputSettings())
      Params.ZeroPadFrameNumberCount = Output->ZeroPadFrameNumbers;

  // A slowed or sped-up frame has no frame number of its own in the sequence.
  const bool bDilated = InOutputState && std::abs(InOutputState->TimeData.TimeDilation - 1.0) > 1e-8;
  const auto Contains = [&](std::string_view Needle) {
    return kelvo::str::FindIgnoreCase(InFormatString, Needle) != FString::npos;
  };
  Params.bForceRelativeFrameNumbers = bDilated && Contains("{frame") && !Contains("_rel}");
  Params.FileNameFormatOverrides = InFormatOverrides;
  Params.InitializationTime = GetInitializationTime();
  Params.Job = GetCurrentJob();
  Params.AdditionalFrameNumberOffset = InFrameNumberOffset;
  UKelvoRenderPipelineLibrary::KelvoResolveFilenameFormatArguments(InFormatString, Params, OutFinalPath,
                                                                   OutFinalFormatArgs);
}
