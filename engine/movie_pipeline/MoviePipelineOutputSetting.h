#pragma once
// Where, how large and at what rate a job's frames are written.

#include "engine/core/IntPoint.h"
#include "engine/movie_pipeline/MoviePipelineSetting.h"
#include "engine/sequencer/FrameRate.h"

class UMoviePipelineOutputSetting : public UMoviePipelineSetting {
  KELVO_CLASS(UMoviePipelineOutputSetting, UMoviePipelineSetting)

 public:
  bool IsValidOnShots() const override { return false; }
  void GetFormatArguments(FMoviePipelineFormatArgs& InOutFormatArgs) const override;
  void CopyPropertiesFrom(const UMoviePipelineSetting& Source) override;

  // A folder; relative folders are taken from the process base directory.
  FString OutputDirectory = "Saved/MovieRenders/";
  // Without extension: the output adds its own.
  FString FileNameFormat = "{sequence_name}.{frame_number}";
  FIntPoint OutputResolution{1920, 1080};
  bool bUseCustomFrameRate = false;
  FFrameRate OutputFrameRate{24, 1};
  bool bOverrideExistingOutput = true;
  int32 ZeroPadFrameNumbers = 4;
  int32 FrameNumberOffset = 0;
  // Frames on the output rate's grid, end exclusive.
  bool bUseCustomPlaybackRange = false;
  int32 CustomStartFrame = 0;
  int32 CustomEndFrame = 0;
};
