#pragma once
// UMoviePipelineVideoOutputBase: outputs that write all frames of a pass into
// one movie file. A subclass supplies the codec through the hooks below; the
// base resolves one file name per pass (frame-number tokens removed), keeps a
// writer per file, registers a future per file with the pipeline and closes
// every file when the job (or a shot) ends. The hooks run on the game thread.

#include <future>
#include <memory>
#include <vector>

#include "engine/movie_pipeline/MoviePipelineFilenameTypes.h"
#include "engine/movie_pipeline/MoviePipelineOutputBase.h"

// One open movie file; a codec extends it with its own state.
struct FMoviePipelineVideoCodecWriter {
  virtual ~FMoviePipelineVideoCodecWriter() = default;
  FString FileName;
  FMoviePipelineFormatArgs FormatArgs;
  bool bConvertToSrgb = true;
};

struct FMoviePipelineCompositePass {
  FMoviePipelinePassIdentifier PassIdentifier;
  std::unique_ptr<FImagePixelData> PixelData;
};

class UMoviePipelineVideoOutputBase : public UMoviePipelineOutputBase {
  KELVO_CLASS(UMoviePipelineVideoOutputBase, UMoviePipelineOutputBase)

 public:
  ~UMoviePipelineVideoOutputBase() override;

 protected:
  // A writer for a new file, or null when the pass cannot be written.
  virtual std::unique_ptr<FMoviePipelineVideoCodecWriter> Initialize_GameThread(const FString& InFileName,
                                                                                FIntPoint InResolution,
                                                                                EImagePixelType InPixelType,
                                                                                int32 InBitDepth, int32 InNumChannels) {
    (void)InFileName, (void)InResolution, (void)InPixelType, (void)InBitDepth, (void)InNumChannels;
    return nullptr;
  }
  // Opens the file; false fails it (its future is false).
  virtual bool Initialize_EncodeThread(FMoviePipelineVideoCodecWriter* InWriter) {
    (void)InWriter;
    return false;
  }
  virtual void WriteFrame_EncodeThread(FMoviePipelineVideoCodecWriter* InWriter, FImagePixelData* InPixelData,
                                       const std::vector<FMoviePipelineCompositePass>& InCompositePasses) {
    (void)InWriter, (void)InPixelData, (void)InCompositePasses;
  }
  virtual void BeginFinalize_EncodeThread(FMoviePipelineVideoCodecWriter* InWriter) { (void)InWriter; }
  virtual void Finalize_EncodeThread(FMoviePipelineVideoCodecWriter* InWriter) { (void)InWriter; }
  virtual FString GetFilenameExtension() const { return {}; }
  virtual bool IsAudioSupported() const { return false; }

  void OnReceiveImageDataImpl(FMoviePipelineMergerOutputFrame* InMergedOutputFrame) override;
  void BeginFinalizeImpl() override;
  void FinalizeImpl() override;
  // A flushed shot closes every open file; a later frame starts a new one.
  void OnShotFinishedImpl(const UMoviePipelineExecutorShot* InShot, bool bFlushToDisk) override;

  struct FWriterEntry {
    std::unique_ptr<FMoviePipelineVideoCodecWriter> Writer;
    // The file's name without a duplicate suffix: later frames find it by this.
    FString Key;
    std::promise<bool> Completion;
    bool bCompleted = false;
  };
  std::vector<FWriterEntry> AllWriters;
};
