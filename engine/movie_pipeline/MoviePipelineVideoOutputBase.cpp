#include "engine/movie_pipeline/MoviePipelineVideoOutputBase.h"

#include <filesystem>
#include <system_error>

#include "engine/core/Paths.h"
#include "engine/movie_pipeline/MoviePipeline.h"
#include "engine/movie_pipeline/MoviePipelineColorSetting.h"
#include "engine/movie_pipeline/MoviePipelineFilenameResolver.h"
#include "engine/movie_pipeline/MoviePipelineMasterConfig.h"
#include "engine/movie_pipeline/MoviePipelineOutputSetting.h"

KELVO_IMPLEMENT_CLASS(UMoviePipelineVideoOutputBase, "MoviePipelineVideoOutputBase", "/Script/MovieRenderPipelineCore")

UMoviePipelineVideoOutputBase::~UMoviePipelineVideoOutputBase() {
  // A file never finalised did not get written.
  for (FWriterEntry& entry : AllWriters)
    if (!entry.bCompleted) entry.Completion.set_value(false);
}

void UMoviePipelineVideoOutputBase::OnReceiveImageDataImpl(FMoviePipelineMergerOutputFrame* InMergedOutputFrame) {
  UMoviePipeline* pipeline = GetPipeline();
  const UMoviePipelineMasterConfig* config = pipeline ? pipeline->GetPipelineMasterConfig() : nullptr;
  const UMoviePipelineOutputSetting* output = config ? config->GetOutputSettings() : nullptr;
  if (!InMergedOutputFrame || !output) return;
  const auto* color = config->FindSetting<UMoviePipelineColorSetting>();
  const bool bConvertToSrgb = !(color && color->OCIOConfiguration.bIsEnabled);
  const std::vector<UMoviePipelineExecutorShot*> shots = pipeline->GetActiveShotList();

  for (const auto& [passId, pixels] : InMergedOutputFrame->ImageOutputData) {
    if (!pixels) continue;
    FString format = output->FileNameFormat;
    UE::MoviePipeline::ValidateOutputFormatString(format, InMergedOutputFrame->ImageOutputData.size() > 1, false);
    UE::MoviePipeline::RemoveFrameNumberFormatStrings(format, true);
    FString pathFormat = output->OutputDirectory;
    if (!pathFormat.empty() && pathFormat.back() != '/' && pathFormat.back() != '\\' && !format.starts_with("/"))
      pathFormat += "/";
    pathFormat += format;

    TMap<FString, FString> overrides;
    overrides.Add("render_pass", passId.Name);
    overrides.Add("ext", GetFilenameExtension());
    FString path;
    FMoviePipelineFormatArgs args;
    pipeline->ResolveFilenameFormatArguments(pathFormat, overrides, path, args, &InMergedOutputFrame->FrameOutputState,
                                             0);
    if (FPaths::IsRelative(path)) path = FPaths::ConvertRelativePathToFull(path);
    std::error_code ec;
    if (const std::filesystem::path folder = std::filesystem::path(path).parent_path(); !folder.empty())
      std::filesystem::create_directories(folder, ec);

    FMoviePipelineVideoCodecWriter* writer = nullptr;
    for (FWriterEntry& entry : AllWriters)
      if (entry.Writer->FileName == path) writer = entry.Writer.get();
    if (!writer) {
      std::unique_ptr<FMoviePipelineVideoCodecWriter> made = Initialize_GameThread(
          path, pixels->GetSize(), pixels->GetType(), pixels->GetBitDepth(), pixels->GetNumChannels());
      if (!made) continue;
      FWriterEntry& entry = AllWriters.emplace_back();
      entry.Writer = std::move(made);
      writer = entry.Writer.get();
      writer->FileName = path;
      writer->FormatArgs = args;
      FMoviePipelineOutputFutureData data;
      const int32 shotIndex = InMergedOutputFrame->FrameOutputState.ShotIndex;
      data.Shot = shotIndex >= 0 && shotIndex < static_cast<int32>(shots.size()) ? shots[std::size_t(shotIndex)] : nullptr;
      data.PassIdentifier = passId;
      data.FilePath = path;
      pipeline->AddOutputFuture(entry.Completion.get_future(), data);
      if (!Initialize_EncodeThread(writer)) {
        entry.Completion.set_value(false);
        entry.bCompleted = true;
      }
    }
    writer->bConvertToSrgb = bConvertToSrgb;
    WriteFrame_EncodeThread(writer, pixels.get(), {});
  }
}

void UMoviePipelineVideoOutputBase::BeginFinalizeImpl() {
  for (FWriterEntry& entry : AllWriters) BeginFinalize_EncodeThread(entry.Writer.get());
}

void UMoviePipelineVideoOutputBase::FinalizeImpl() {
  for (FWriterEntry& entry : AllWriters) {
    Finalize_EncodeThread(entry.Writer.get());
    if (!entry.bCompleted) entry.Completion.set_value(true);
    entry.bCompleted = true;
  }
  AllWriters.clear();
}

void UMoviePipelineVideoOutputBase::OnShotFinishedImpl(const UMoviePipelineExecutorShot* InShot, bool bFlushToDisk) {
  (void)InShot;
  if (!bFlushToDisk) return;
  BeginFinalizeImpl();
  FinalizeImpl();
}
