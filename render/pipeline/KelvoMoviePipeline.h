#pragma once
// UKelvoMoviePipeline: the application's pipeline class. It renders like the
// engine's and names its output files with the application's resolver.

#include "engine/movie_pipeline/MoviePipeline.h"

class UKelvoMoviePipeline : public UMoviePipeline {
  KELVO_CLASS(UKelvoMoviePipeline, UMoviePipeline)

 public:
  // Fills the resolver's parameters from the running job and the frame's
  // state, always with version 0, and resolves with
  // UKelvoRenderPipelineLibrary::KelvoResolveFilenameFormatArguments.
  void ResolveFilenameFormatArguments(const FString& InFormatString, const TMap<FString, FString>& InFormatOverrides,
                                      FString& OutFinalPath, FMoviePipelineFormatArgs& OutFinalFormatArgs,
                                      const FMoviePipelineFrameOutputState* InOutputState = nullptr,
                                      int32 InFrameNumberOffset = 0) const override;
};
