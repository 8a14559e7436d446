#pragma once
// UKelvoMoviePipelineOutput_PNG: the still and image-sequence output of the
// content's render configurations. Every pass of a frame becomes its own
// 8-bit PNG, named by the application's resolver and kept inside the output
// folder. Colour goes out through the sRGB curve, or, when the job's colour
// setting enables its transform, through the destination colour space the
// job configuration chose.

#include "engine/movie_pipeline/MoviePipelineImageSequenceOutput.h"

class UKelvoMoviePipelineOutput_PNG : public UMoviePipelineImageSequenceOutput_PNG {
  KELVO_CLASS(UKelvoMoviePipelineOutput_PNG, UMoviePipelineImageSequenceOutput_PNG)

 public:
  UKelvoMoviePipelineOutput_PNG() { OutputFormat = EImageFormat::PNG; }

 protected:
  void OnReceiveImageDataImpl(FMoviePipelineMergerOutputFrame* InMergedOutputFrame) override;
};
