#pragma once
// Console variables set for the length of a job: applied when the pipeline
// sets up, and every changed variable is given its previous value back at
// teardown. Unknown names are skipped with a warning.

#include <vector>

#include "engine/movie_pipeline/MoviePipelineSetting.h"

class UMoviePipelineConsoleVariableSetting : public UMoviePipelineSetting {
  KELVO_CLASS(UMoviePipelineConsoleVariableSetting, UMoviePipelineSetting)

 public:
  void CopyPropertiesFrom(const UMoviePipelineSetting& Source) override;

  TMap<FString, float> ConsoleVariables;
  // Run at start and end, through the engine's Exec.
  std::vector<FString> StartConsoleCommands;
  std::vector<FString> EndConsoleCommands;

 protected:
  void SetupForPipelineImpl(UMoviePipeline* InPipeline) override;
  void TeardownForPipelineImpl(UMoviePipeline* InPipeline) override;

 private:
  struct FSavedValue {
    FString Name;
    FString Value;
  };
  std::vector<FSavedValue> PreviousValues;  // in the order they were applied
};
