#pragma once
// Image-sequence outputs: every pass of every frame becomes one file, named by
// the pipeline's resolver from the output setting's folder and file-name
// format, and written by the image write queue.

#include "engine/image/ImageDecoder.h"
#include "engine/movie_pipeline/MoviePipelineOutputBase.h"

class FImageWriteQueue;

class UMoviePipelineImageSequenceOutputBase : public UMoviePipelineOutputBase {
  KELVO_CLASS(UMoviePipelineImageSequenceOutputBase, UMoviePipelineOutputBase)

 public:
  UMoviePipelineImageSequenceOutputBase();
  void CopyPropertiesFrom(const UMoviePipelineSetting& Source) override;

  EImageFormat OutputFormat = EImageFormat::PNG;

 protected:
  // Per pass: quantise to 8 bits (sRGB unless an enabled OCIO colour setting
  // says otherwise), resolve the name with "render_pass" and "ext", enqueue,
  // and register the future with the pipeline.
  void OnReceiveImageDataImpl(FMoviePipelineMergerOutputFrame* InMergedOutputFrame) override;

  FImageWriteQueue* ImageWriteQueue = nullptr;
};

class UMoviePipelineImageSequenceOutput_PNG : public UMoviePipelineImageSequenceOutputBase {
  KELVO_CLASS(UMoviePipelineImageSequenceOutput_PNG, UMoviePipelineImageSequenceOutputBase)

 public:
  UMoviePipelineImageSequenceOutput_PNG() { OutputFormat = EImageFormat::PNG; }
};

namespace kelvo::movie_pipeline {

// The file extension of an image format ("png"); empty for unknown ones.
FString GetImageFormatExtension(EImageFormat Format);

}  // namespace kelvo::movie_pipeline
