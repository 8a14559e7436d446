#pragma once
// UMoviePipelineOutputBase: a setting that receives every merged output frame
// and writes it somewhere. At the end of the job the pipeline calls
// BeginFinalize once, waits until HasFinishedProcessing and every registered
// output future is ready, then calls Finalize.

#include <vector>

#include "engine/movie_pipeline/ImagePixelData.h"
#include "engine/movie_pipeline/MoviePipelineFilenameTypes.h"
#include "engine/movie_pipeline/MoviePipelineFrameTypes.h"
#include "engine/movie_pipeline/MoviePipelineSetting.h"

class UMoviePipeline;
class UMoviePipelineExecutorShot;
class UMoviePipelineOutputSetting;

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

  // What every output needs of its pipeline to place a merged frame's passes.
  struct FFrameTarget {
    UMoviePipeline* Pipeline = nullptr;
    const UMoviePipelineOutputSetting* Output = nullptr;
    // Colour goes out through the sRGB step unless a colour transform is on.
    bool bConvertToSrgb = true;
    std::vector<UMoviePipelineExecutorShot*> Shots;
  };
  // False when the output has no pipeline or no output setting to write by.
  bool GetFrameTarget(FFrameTarget& Out) const;
  // The full path of one pass's file: the output folder joined with Format,
  // resolved with the pass name and the extension for the frame.
  static FString ResolvePassFilePath(const FFrameTarget& Target, const FString& Format,
                                     const FMoviePipelinePassIdentifier& Pass, const FString& Extension,
                                     const FMoviePipelineMergerOutputFrame& Frame, FMoviePipelineFormatArgs& OutArgs);
  // The frame's shot, or null.
  static UMoviePipelineExecutorShot* ShotOf(const FFrameTarget& Target, const FMoviePipelineMergerOutputFrame& Frame);
};
