#pragma once
// UMoviePipelineMpgOutput: the movie output of the content's render
// configurations. Every pass of a movie job goes into one MP4 file of its
// own, encoded by FVideoRecorder; frames arrive as half-float RGBA and are
// turned into 8-bit BGRA on the way.

#include <memory>

#include "engine/movie_pipeline/MoviePipelineVideoOutputBase.h"
#include "render/video/VideoRecorder.h"

struct FMpgVideoWriter : FMoviePipelineVideoCodecWriter {
  std::unique_ptr<FVideoRecorder> Encoder = std::make_unique<FVideoRecorder>();
};

class UMoviePipelineMpgOutput : public UMoviePipelineVideoOutputBase {
  KELVO_CLASS(UMoviePipelineMpgOutput, UMoviePipelineVideoOutputBase)

 public:
  void GetFormatArguments(FMoviePipelineFormatArgs& InOutFormatArgs) const override;

  // Target bit rate in kbit/s.
  float Bitrate = 2000.0f;

 protected:
  std::unique_ptr<FMoviePipelineVideoCodecWriter> Initialize_GameThread(const FString& InFileName,
                                                                        FIntPoint InResolution,
                                                                        EImagePixelType InPixelType, int32 InBitDepth,
                                                                        int32 InNumChannels) override;
  bool Initialize_EncodeThread(FMoviePipelineVideoCodecWriter* InWriter) override;
  void WriteFrame_EncodeThread(FMoviePipelineVideoCodecWriter* InWriter, FImagePixelData* InPixelData,
                               const std::vector<FMoviePipelineCompositePass>& InCompositePasses) override;
  void Finalize_EncodeThread(FMoviePipelineVideoCodecWriter* InWriter) override;
  FString GetFilenameExtension() const override { return "mp4"; }
  bool IsAudioSupported() const override { return false; }
};
