#include "engine/movie_pipeline/MoviePipelineImageSequenceOutput.h"

#include "engine/core/Paths.h"
#include "engine/movie_pipeline/ImageWriteQueue.h"
#include "engine/movie_pipeline/MoviePipeline.h"
#include "engine/movie_pipeline/MoviePipelineColorSetting.h"
#include "engine/movie_pipeline/MoviePipelineFilenameResolver.h"
#include "engine/movie_pipeline/MoviePipelineMasterConfig.h"
#include "engine/movie_pipeline/MoviePipelineOutputSetting.h"

KELVO_IMPLEMENT_CLASS(UMoviePipelineImageSequenceOutputBase, "MoviePipelineImageSequenceOutputBase",
                      "/Script/MovieRenderPipelineImageSequence")
KELVO_IMPLEMENT_CLASS(UMoviePipelineImageSequenceOutput_PNG, "MoviePipelineImageSequenceOutput_PNG",
                      "/Script/MovieRenderPipelineImageSequence")

namespace UE::MoviePipeline {

FString GetImageFormatExtension(EImageFormat Format) {
  switch (Format) {
    case EImageFormat::PNG: return "png";
    case EImageFormat::JPEG: return "jpeg";
    case EImageFormat::BMP: return "bmp";
    case EImageFormat::HDR: return "hdr";
    case EImageFormat::EXR: return "exr";
    case EImageFormat::Unknown: break;
  }
  return {};
}

}  // namespace UE::MoviePipeline

UMoviePipelineImageSequenceOutputBase::UMoviePipelineImageSequenceOutputBase()
    : ImageWriteQueue(&FImageWriteQueue::Get()) {}

void UMoviePipelineImageSequenceOutputBase::CopyPropertiesFrom(const UMoviePipelineSetting& Source) {
  Super::CopyPropertiesFrom(Source);
  if (const auto* from = Cast<UMoviePipelineImageSequenceOutputBase>(&Source)) OutputFormat = from->OutputFormat;
}

void UMoviePipelineImageSequenceOutputBase::OnReceiveImageDataImpl(FMoviePipelineMergerOutputFrame* InMergedOutputFrame) {
  UMoviePipeline* pipeline = GetPipeline();
  const UMoviePipelineMasterConfig* config = pipeline ? pipeline->GetPipelineMasterConfig() : nullptr;
  const UMoviePipelineOutputSetting* output = config ? config->GetOutputSettings() : nullptr;
  if (!InMergedOutputFrame || !output) return;
  const auto* color = config->FindSetting<UMoviePipelineColorSetting>();
  const bool bConvertToSrgb = !(color && color->OCIOConfiguration.bIsEnabled);
  const std::vector<UMoviePipelineExecutorShot*> shots = pipeline->GetActiveShotList();

  for (const auto& [passId, pixels] : InMergedOutputFrame->ImageOutputData) {
    if (!pixels) continue;
    std::unique_ptr<FImagePixelData> quantised =
        UE::MoviePipeline::QuantizeImagePixelDataToBitDepth(*pixels, 8, pixels->GetPayload(), bConvertToSrgb);
    if (!quantised) continue;

    FString format = output->FileNameFormat;
    UE::MoviePipeline::ValidateOutputFormatString(format, InMergedOutputFrame->ImageOutputData.size() > 1, true);
    const FString& folder = output->OutputDirectory;
    FString pathFormat = folder;
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\' && !(format.starts_with("/")))
      pathFormat += "/";
    pathFormat += format;

    TMap<FString, FString> overrides;
    overrides.Add("render_pass", passId.Name);
    overrides.Add("ext", UE::MoviePipeline::GetImageFormatExtension(OutputFormat));
    FString finalPath;
    FMoviePipelineFormatArgs finalArgs;
    pipeline->ResolveFilenameFormatArguments(pathFormat, overrides, finalPath, finalArgs,
                                             &InMergedOutputFrame->FrameOutputState, 0);
    if (FPaths::IsRelative(finalPath)) finalPath = FPaths::ConvertRelativePathToFull(finalPath);

    auto task = std::make_unique<FImageWriteTask>();
    task->Format = OutputFormat;
    task->CompressionQuality = 100;
    task->Filename = finalPath;
    task->PixelData = std::move(quantised);

    FMoviePipelineOutputFutureData futureData;
    const int32 shotIndex = InMergedOutputFrame->FrameOutputState.ShotIndex;
    futureData.Shot = shotIndex >= 0 && shotIndex < static_cast<int32>(shots.size()) ? shots[std::size_t(shotIndex)] : nullptr;
    futureData.PassIdentifier = passId;
    futureData.FilePath = finalPath;
    pipeline->AddOutputFuture(ImageWriteQueue->Enqueue(std::move(task)), futureData);
  }
}
