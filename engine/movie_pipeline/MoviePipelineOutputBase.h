#pragma once
// UMoviePipelineOutputBase: a setting that receives every merged output frame
// and writes it somewhere. At the end of the job the pipeline calls
// BeginFinalize once, waits until HasFinishedProcessing and every registered
// output future is ready, then calls Finalize.

#include "engine/movie_pipeline/ImagePixelData.h"
#include "engine/movie_pipeline/MoviePipelineSetting.h"

class UMoviePipelineExecutorShot;

class UMoviePipelineOutputBase : public UMoviePipelineSetting {
  KELVO_CLASS(UMoviePipelineOutputBase, UMoviePipelineSetting)

 public:
  void OnReceiveImageData(FMoviePipelineMergerOutputFrame* InMergedOutputFrame) {
    OnReceiveImageDataImpl(InMergedOutputFrame);
  }
  void BeginFinalize() { BeginFinalizeImpl(); }
  bool HasFinishedProcessing() { return HasFinishedProcessingImpl(); }
  void Finalize() { FinalizeImpl(); }
  void OnShotFinished(const UMoviePipelineExecutorShot* InShot, bool bFlushToDisk) {
    OnShotFinishedImpl(InShot, bFlushToDisk);
  }

 protected:
  virtual void OnReceiveImageDataImpl(FMoviePipelineMergerOutputFrame* InMergedOutputFrame) {
    (void)InMergedOutputFrame;
  }
  virtual void BeginFinalizeImpl() {}
  virtual bool HasFinishedProcessingImpl() { return true; }
  virtual void FinalizeImpl() {}
  virtual void OnShotFinishedImpl(const UMoviePipelineExecutorShot* InShot, bool bFlushToDisk) {
    (void)InShot;
    (void)bFlushToDisk;
  }
};
