/*
 * Turns each merged frame into queued PNG writes, one per pass. A pass is quantized to 8 bits,
 * named through the pipeline's resolver, checked against the output folder, and then handed to the
 * image write queue, whose future is registered with the pipeline. A pass that fails to quantize
 * or resolves outside the folder is reported and skipped, while the remaining passes still go out.
 */
#include "render/pipeline/KelvoMoviePipelineOutput_PNG.h"

#include <memory>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/movie_pipeline/ImageWriteQueue.h"
#include "engine/movie_pipeline/MoviePipeline.h"
#include "engine/movie_pipeline/MoviePipelineColorSetting.h"
#include "engine/movie_pipeline/MoviePipelineFilenameResolver.h"
#include "engine/movie_pipeline/MoviePipelineMasterConfig.h"
#include "engine/movie_pipeline/MoviePipelineOutputSetting.h"
#include "render/pipeline/KelvoMoviePipeline.h"
#include "render/pipeline/OutputNaming.h"

KELVO_IMPLEMENT_CLASS(UKelvoMoviePipelineOutput_PNG, "KelvoMoviePipelineOutput_PNG", "/Script/KELVO")

namespace {

// 8-bit pixels of a pass. With the colour transform on, the pass has put
// the pixels in the destination space already: they are stored as they are.
// Otherwise they go through the sRGB curve.
std::unique_ptr<FImagePixelData> Quantize(const FImagePixelData& Data, const UMoviePipelineColorSetting* Color) {
  // A missing colour setting counts as no transform, so the sRGB curve is applied. Applying it
  // after a transform would encode the colours twice.
  const bool bTransformed = Color && Color->OCIOConfiguration.bIsEnabled;
  return kelvo::movie_pipeline::QuantizeImagePixelDataToBitDepth(Data, 8, Data.GetPayload(), !bTransformed);
}

}  // namespace

void UKelvoMoviePipelineOutput_PNG::OnReceiveImageDataImpl(FMoviePipelineMergerOutputFrame* InMergedOutputFrame) {
  UMoviePipeline* Pipeline = GetPipeline();
  const UMoviePipelineMasterConfig* Config = Pipeline ? Pipeline->GetPipelineMasterConfig() : nullptr;
  const UMoviePipelineOutputSetting* Output = Config ? Config->GetOutputSettings() : nullptr;
  if (!InMergedOutputFrame || !Output) return;
  const auto* Color = Config->FindSetting<UMoviePipelineColorSetting>();
  const FString Directory = Output->OutputDirectory;
  // Passes without data count here too, although the loop skips them.
  const bool bSeveralPasses = InMergedOutputFrame->ImageOutputData.size() > 1;
  const std::vector<UMoviePipelineExecutorShot*> Shots = Pipeline->GetActiveShotList();

  for (auto& [Pass, Data] : InMergedOutputFrame->ImageOutputData) {
    if (!Data) continue;
    std::unique_ptr<FImagePixelData> Quantized = Quantize(*Data, Color);
    if (!Quantized) {
      Pipeline->ReportError("Pass " + Pass.Name + " produced no pixels to write");
      continue;
    }

    FMoviePipelineOutputFutureData FutureData;
    const std::shared_ptr<const FImagePixelDataPayload> Payload = Data->GetPayload();
    const int32 ShotIndex = Payload ? Payload->SampleState.ShotIndex : 0;
    // A pass without a payload is credited to shot 0. An index outside the active list leaves the
    // future without a shot, and the image is still written.
    if (ShotIndex >= 0 && ShotIndex < static_cast<int32>(Shots.size()))
      FutureData.Shot = Shots[static_cast<std::size_t>(ShotIndex)];
    FutureData.PassIdentifier = Pass;

    // Validation works on a fresh copy for each pass, so the setting's own name format stays
    // unchanged for later passes and frames.
    FString Format = Output->FileNameFormat;
    kelvo::movie_pipeline::ValidateOutputFormatString(Format, bSeveralPasses, true);
    const FString PathFormat = kelvo::render::JoinOutputPath(Directory, Format);
    TMap<FString, FString> Overrides;
    Overrides.Add("render_pass", Pass.Name);
    Overrides.Add("ext", "png");

    FString FinalPath;
    FMoviePipelineFormatArgs FinalArgs;
    Pipeline->ResolveFilenameFormatArguments(PathFormat, Overrides, FinalPath, FinalArgs,
                                             &InMergedOutputFrame->FrameOutputState, 0);
    // The path is made absolute before the folder check, and only the path that check returns is
    // used for both the write task and the future.
    if (FPaths::IsRelative(FinalPath)) FinalPath = FPaths::ConvertRelativePathToFull(FinalPath);
    // Names come from settings files, job packages and profiles: none may
    // write outside the folder the job names.
    const FString Confined = kelvo::render::ConfineToFolder(FinalPath, Directory);
    if (Confined.empty()) {
      Pipeline->ReportError("Output file " + FinalPath + " lies outside its output folder " + Directory);
      continue;
    }

    auto Task = std::make_unique<FImageWriteTask>();
    Task->Format = OutputFormat;
    Task->CompressionQuality = 100;
    Task->Filename = Confined;
    // Ownership of the pixels passes to the task here, and the task itself moves into the queue
    // below, so neither may be used afterwards. FutureData must have its path before it is
    // registered.
    Task->PixelData = std::move(Quantized);
    FutureData.FilePath = Confined;
    Pipeline->AddOutputFuture(FImageWriteQueue::Get().Enqueue(std::move(Task)), FutureData);
  }
}
