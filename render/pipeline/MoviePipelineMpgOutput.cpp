/*
 * Encodes the frames of a movie into an MP4 file through the encoder each writer owns. A writer is
 * created with just a file name, its encoder is opened later with size, rate and bit rate taken
 * from the pipeline, each frame is then checked, converted to 8-bit BGRA and encoded, and
 * finalizing closes the encoder. Writing depends on a successful open: without it frames are
 * passed over.
 */
#include "render/pipeline/MoviePipelineMpgOutput.h"

#include "engine/core/Log.h"
#include "engine/movie_pipeline/MoviePipeline.h"
#include "engine/movie_pipeline/MoviePipelineMasterConfig.h"
#include "engine/movie_pipeline/MoviePipelineOutputSetting.h"
#include "render/pipeline/MovieFrameConversion.h"

KELVO_IMPLEMENT_CLASS(UMoviePipelineMpgOutput, "MoviePipelineMpgOutput", "/Script/KELVO")

void UMoviePipelineMpgOutput::GetFormatArguments(FMoviePipelineFormatArgs& InOutFormatArgs) const {
  Super::GetFormatArguments(InOutFormatArgs);
  InOutFormatArgs.FilenameArguments.Add("render_pass", "Mp4");
}

std::unique_ptr<FMoviePipelineVideoCodecWriter> UMoviePipelineMpgOutput::Initialize_GameThread(
    const FString& InFileName, FIntPoint InResolution, EImagePixelType InPixelType, int32 InBitDepth,
    int32 InNumChannels) {
  (void)InResolution, (void)InPixelType, (void)InBitDepth, (void)InNumChannels;
  // Only the name is kept here. The encoder's size comes from the output setting in
  // Initialize_EncodeThread, so the resolution argument has no effect on it.
  auto Writer = std::make_unique<FMpgVideoWriter>();
  Writer->FileName = InFileName;
  return Writer;
}

bool UMoviePipelineMpgOutput::Initialize_EncodeThread(FMoviePipelineVideoCodecWriter* InWriter) {
  // The cast is unchecked and relies on the writer coming from Initialize_GameThread, which makes
  // an FMpgVideoWriter.
  auto* Writer = static_cast<FMpgVideoWriter*>(InWriter);
  UMoviePipeline* Pipeline = GetPipeline();
  const UMoviePipelineMasterConfig* Config = Pipeline ? Pipeline->GetPipelineMasterConfig() : nullptr;
  const UMoviePipelineOutputSetting* Output = Config ? Config->GetOutputSettings() : nullptr;
  // Output is non-null only when Pipeline and Config were too, so this one test also covers the
  // uses of Pipeline below.
  if (!Writer || !Output) return false;
  // The rate the pipeline renders at, kept as a fraction: 30000/1001 stays NTSC.
  const FFrameRate Rate = Pipeline->GetOutputFrameRate();
  const FIntPoint Size = Output->OutputResolution;
  // The cast cuts off the fraction of Bitrate: 2000.7 asks for 2000 kbit/s.
  if (Writer->Encoder->Open(Writer->FileName, Size.X, Size.Y, Rate, static_cast<int32>(Bitrate))) return true;
  Pipeline->ReportError("Movie " + Writer->FileName + " cannot be written: " + Writer->Encoder->GetLastError());
  return false;
}

void UMoviePipelineMpgOutput::WriteFrame_EncodeThread(
    FMoviePipelineVideoCodecWriter* InWriter, FImagePixelData* InPixelData,
    const std::vector<FMoviePipelineCompositePass>& InCompositePasses) {
  (void)InCompositePasses;
  auto* Writer = static_cast<FMpgVideoWriter*>(InWriter);
  // A writer whose open failed was already reported then, so its frames return here without a
  // warning for each.
  if (!Writer || !InPixelData || !Writer->Encoder->IsOpen()) return;
  // Null when the pixels are of another type; tested together with the size below.
  const auto* Half = dynamic_cast<const TImagePixelData<FFloat16Color>*>(InPixelData);
  const FIntPoint Size = InPixelData->GetSize();
  // Only whole frames of the movie's own size are encoded; anything else would be misread.
  if (!Half || !Half->IsDataWellFormed() || Size.X != Writer->Encoder->GetWidth() ||
      Size.Y != Writer->Encoder->GetHeight()) {
    KELVO_LOG(LogMovieRenderPipeline, Warning, "Frame of %d x %d skipped: movie %s is %d x %d half-float RGBA", Size.X,
              Size.Y, Writer->FileName.c_str(), Writer->Encoder->GetWidth(), Writer->Encoder->GetHeight());
    return;
  }
  const std::vector<FColor> Pixels = kelvo::render::ConvertHalfFrameToBgra8(Half->Pixels, Writer->bConvertToSrgb);
  // A refused frame costs a warning and nothing else here: the encoder stays as it is and the next
  // frame is tried again.
  if (!Writer->Encoder->EncodeFrame(Pixels))
    KELVO_LOG(LogMovieRenderPipeline, Warning, "Frame dropped from %s: %s", Writer->FileName.c_str(),
              Writer->Encoder->GetLastError().c_str());
}

void UMoviePipelineMpgOutput::Finalize_EncodeThread(FMoviePipelineVideoCodecWriter* InWriter) {
  if (auto* Writer = static_cast<FMpgVideoWriter*>(InWriter)) Writer->Encoder->Close();
}
