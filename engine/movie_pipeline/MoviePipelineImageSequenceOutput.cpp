/*
 * Turns each pass of a merged frame into one image file. OnReceiveImageDataImpl fetches the frame
 * target, then for each pass quantises the pixels, resolves a path and hands a write task to the
 * image write queue. The future it gets back goes to the pipeline, which waits for it before
 * finalising. A subclass picks the format through OutputFormat, which decides both the extension
 * and the task's encoding.
 */
#include "engine/movie_pipeline/MoviePipelineImageSequenceOutput.h"

#include "engine/movie_pipeline/ImageWriteQueue.h"
#include "engine/movie_pipeline/MoviePipeline.h"
#include "engine/movie_pipeline/MoviePipelineFilenameResolver.h"
#include "engine/movie_pipeline/MoviePipelineOutputSetting.h"

KELVO_IMPLEMENT_CLASS(UMoviePipelineImageSequenceOutputBase, "MoviePipelineImageSequenceOutputBase",
                      "/Script/MovieRenderPipelineImageSequence")
KELVO_IMPLEMENT_CLASS(UMoviePipelineImageSequenceOutput_PNG, "MoviePipelineImageSequenceOutput_PNG",
                      "/Script/MovieRenderPipelineImageSequence")

namespace kelvo::movie_pipeline {

FString GetImageFormatExtension(EImageFormat Format) {
  switch (Format) {
    case EImageFormat::PNG:
      return "png";
    case EImageFormat::JPEG:
      return "jpeg";
    case EImageFormat::BMP:
      return "bmp";
    case EImageFormat::HDR:
      return "hdr";
    case EImageFormat::EXR:
      return "exr";
    // Read as textures only; never written.
    case EImageFormat::TGA:
    case EImageFormat::PSD:
    case EImageFormat::GIF:
    case EImageFormat::PNM:
    case EImageFormat::Unknown:
      break;
  }
  return {};
}

}  // namespace kelvo::movie_pipeline

UMoviePipelineImageSequenceOutputBase::UMoviePipelineImageSequenceOutputBase()
    : ImageWriteQueue(&FImageWriteQueue::Get()) {}

void UMoviePipelineImageSequenceOutputBase::CopyPropertiesFrom(const UMoviePipelineSetting& Source) {
  Super::CopyPropertiesFrom(Source);
  // A source of another class leaves OutputFormat untouched; only Super's part is copied.
  if (const auto* from = Cast<UMoviePipelineImageSequenceOutputBase>(&Source)) OutputFormat = from->OutputFormat;
}

void UMoviePipelineImageSequenceOutputBase::OnReceiveImageDataImpl(
    FMoviePipelineMergerOutputFrame* InMergedOutputFrame) {
  FFrameTarget target;
  if (!InMergedOutputFrame || !GetFrameTarget(target)) return;

  for (const auto& [passId, pixels] : InMergedOutputFrame->ImageOutputData) {
    if (!pixels) continue;
    std::unique_ptr<FImagePixelData> quantised = kelvo::movie_pipeline::QuantizeImagePixelDataToBitDepth(
        *pixels, 8, pixels->GetPayload(), target.bConvertToSrgb);
    if (!quantised) continue;

    FString format = target.Output->FileNameFormat;
    // Edits a local copy, so the setting keeps its own format. With two passes
    // "{sequence_name}.{frame_number}" becomes "{sequence_name}.{render_pass}.{frame_number}"
    // before "{file_dup}" goes in; without the pass token both would resolve to one name. The
    // count includes entries that have no pixels.
    kelvo::movie_pipeline::ValidateOutputFormatString(format, InMergedOutputFrame->ImageOutputData.size() > 1, true);
    FMoviePipelineFormatArgs finalArgs;
    const FString finalPath =
        ResolvePassFilePath(target, format, passId, kelvo::movie_pipeline::GetImageFormatExtension(OutputFormat),
                            *InMergedOutputFrame, finalArgs);

    auto task = std::make_unique<FImageWriteTask>();
    task->Format = OutputFormat;
    task->CompressionQuality = 100;
    task->Filename = finalPath;
    task->PixelData = std::move(quantised);

    FMoviePipelineOutputFutureData futureData;
    futureData.Shot = ShotOf(target, *InMergedOutputFrame);
    futureData.PassIdentifier = passId;
    futureData.FilePath = finalPath;
    // The task is moved away here, which is why the future data carries its own copy of the path.
    target.Pipeline->AddOutputFuture(ImageWriteQueue->Enqueue(std::move(task)), futureData);
  }
}
