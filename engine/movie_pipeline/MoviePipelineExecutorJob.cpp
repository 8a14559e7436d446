/*
 * Creates, fills and copies render jobs. Each job makes one configuration of its own, and later
 * changes copy values into that object, so jobs never share one.
 */
#include "engine/movie_pipeline/MoviePipelineExecutorJob.h"

#include "engine/movie_pipeline/MoviePipelineMasterConfig.h"

KELVO_IMPLEMENT_CLASS(UMoviePipelineExecutorShot, "MoviePipelineExecutorShot", "/Script/MovieRenderPipelineCore")
KELVO_IMPLEMENT_CLASS(UMoviePipelineExecutorJob, "MoviePipelineExecutorJob", "/Script/MovieRenderPipelineCore")

void UMoviePipelineExecutorJob::PostInitProperties() {
  Super::PostInitProperties();
  Configuration = NewObject<UMoviePipelineMasterConfig>(this, FName("DefaultConfig"));
}

UMoviePipelineMasterConfig* UMoviePipelineExecutorJob::GetConfiguration() const { return Configuration.Get(); }

void UMoviePipelineExecutorJob::SetConfiguration(const UMoviePipelineMasterConfig* InPreset) {
  UMoviePipelineMasterConfig* own = GetConfiguration();
  // A null preset or a missing own configuration leaves everything as it was.
  if (!InPreset || !own) return;
  own->CopyFrom(*InPreset);
}

void UMoviePipelineExecutorJob::CopyPropertiesFrom(const UMoviePipelineExecutorJob& Source) {
  JobName = Source.JobName;
  Author = Source.Author;
  Sequence = Source.Sequence;
  Map = Source.Map;
  bEnabled = Source.bEnabled;
  StatusMessage = Source.StatusMessage;
  StatusProgress = Source.StatusProgress;
  bIsConsumed = Source.bIsConsumed;
  // Goes through SetConfiguration because copying the pointer would tie both jobs to the source's
  // configuration.
  SetConfiguration(Source.GetConfiguration());
}
