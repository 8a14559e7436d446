#pragma once
// What a pipeline reports when its work is finished, and what an output tells
// the pipeline about each file it is writing.

#include <vector>

#include "engine/movie_pipeline/MoviePipelineFrameTypes.h"
#include "engine/object/WeakObjectPtr.h"

class UMoviePipeline;
class UMoviePipelineExecutorJob;
class UMoviePipelineExecutorShot;

struct FMoviePipelineRenderPassOutputData {
  std::vector<FString> FilePaths;
};

struct FMoviePipelineShotOutputData {
  TWeakObjectPtr<UMoviePipelineExecutorShot> Shot;
  // Per pass, in the order their first file was registered.
  std::vector<std::pair<FMoviePipelinePassIdentifier, FMoviePipelineRenderPassOutputData>> RenderPassData;
};

struct FMoviePipelineOutputData {
  UMoviePipeline* Pipeline = nullptr;
  UMoviePipelineExecutorJob* Job = nullptr;
  // False when the job failed (nothing to render, a failed write, an error
  // that shut it down) or was interrupted.
  bool bSuccess = false;
  // A shutdown request ended the job before all its frames were rendered.
  bool bInterrupted = false;
  std::vector<FMoviePipelineShotOutputData> ShotData;

  // Every file of every shot and pass, in the order they were registered.
  std::vector<FString> GetOutputFiles() const {
    std::vector<FString> files;
    for (const FMoviePipelineShotOutputData& shot : ShotData)
      for (const auto& pass : shot.RenderPassData)
        files.insert(files.end(), pass.second.FilePaths.begin(), pass.second.FilePaths.end());
    return files;
  }
};

// Registered with a file's future (UMoviePipeline::AddOutputFuture).
struct FMoviePipelineOutputFutureData {
  UMoviePipelineExecutorShot* Shot = nullptr;
  FMoviePipelinePassIdentifier PassIdentifier;
  FString FilePath;
};
