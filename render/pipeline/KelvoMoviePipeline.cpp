/*
 * Routes output file naming to the application's library. The inherited MakeFilenameResolveParams
 * packs the format, overrides, frame state and offset, and the resolver writes the path and
 * arguments into the caller's out parameters. The PNG output calls this through a UMoviePipeline
 * pointer, so it applies when the pipeline object is this class.
 */
#include "render/pipeline/KelvoMoviePipeline.h"

#include "render/pipeline/KelvoRenderPipelineLibrary.h"

KELVO_IMPLEMENT_CLASS(UKelvoMoviePipeline, "KelvoMoviePipeline", "/Script/KELVO")

void UKelvoMoviePipeline::ResolveFilenameFormatArguments(const FString& InFormatString,
                                                         const TMap<FString, FString>& InFormatOverrides,
                                                         FString& OutFinalPath,
                                                         FMoviePipelineFormatArgs& OutFinalFormatArgs,
                                                         const FMoviePipelineFrameOutputState* InOutputState,
                                                         int32 InFrameNumberOffset) const {
  // The engine's parameters; the application's tokens come from its own resolver.
  UKelvoRenderPipelineLibrary::KelvoResolveFilenameFormatArguments(
      InFormatString, MakeFilenameResolveParams(InFormatString, InFormatOverrides, InOutputState, InFrameNumberOffset),
      OutFinalPath, OutFinalFormatArgs);
}
