#pragma once
// UMoviePipelineSetting: one entry of a pipeline configuration. A pipeline
// sets every enabled setting up when it starts a job and tears it down, in
// reverse order, when the job ends.
//
// Objects are copied field by field: a subclass with fields of its own
// overrides CopyPropertiesFrom, calls Super's and then copies its fields from
// `Source` when Source is of its class.

#include "engine/movie_pipeline/MoviePipelineFilenameTypes.h"
#include "engine/object/WeakObjectPtr.h"

class UMoviePipeline;

class UMoviePipelineSetting : public UObject {
  KELVO_CLASS(UMoviePipelineSetting, UObject)

 public:
  // May this setting appear in a shot's own configuration, or in the master one.
  virtual bool IsValidOnShots() const { return true; }
  virtual bool IsValidOnMaster() const { return true; }

  // Adds the setting's own output-name arguments.
  virtual void GetFormatArguments(FMoviePipelineFormatArgs& InOutFormatArgs) const { (void)InOutFormatArgs; }

  virtual void CopyPropertiesFrom(const UMoviePipelineSetting& Source) { bEnabled = Source.bEnabled; }

  void SetupForPipeline(UMoviePipeline* InPipeline);
  void TeardownForPipeline(UMoviePipeline* InPipeline);
  // The pipeline running with this setting, between setup and teardown.
  UMoviePipeline* GetPipeline() const;

  bool IsEnabled() const noexcept { return bEnabled; }
  void SetIsEnabled(bool bInEnabled) noexcept { bEnabled = bInEnabled; }

  bool bEnabled = true;

 protected:
  virtual void SetupForPipelineImpl(UMoviePipeline* InPipeline) { (void)InPipeline; }
  virtual void TeardownForPipelineImpl(UMoviePipeline* InPipeline) { (void)InPipeline; }

 private:
  TWeakObjectPtr<UMoviePipeline> CachedPipeline;
};
