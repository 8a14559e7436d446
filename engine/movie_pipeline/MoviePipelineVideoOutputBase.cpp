/*
 * Routes each pass of a merged frame to the movie file kept for it. The pass's resolved name is
 * looked up in AllWriters; on a miss a writer is made, its future is registered and its file is
 * opened, and then the frame is written. Finalising walks the same list, answers the promises
 * still open and empties it, so a writer lives from its pass's first frame to the next finalise.
 */
#include "engine/movie_pipeline/MoviePipelineVideoOutputBase.h"

#include <filesystem>
#include <system_error>

#include "engine/movie_pipeline/MoviePipeline.h"
#include "engine/movie_pipeline/MoviePipelineFilenameResolver.h"
#include "engine/movie_pipeline/MoviePipelineOutputSetting.h"

KELVO_IMPLEMENT_CLASS(UMoviePipelineVideoOutputBase, "MoviePipelineVideoOutputBase", "/Script/MovieRenderPipelineCore")

UMoviePipelineVideoOutputBase::~UMoviePipelineVideoOutputBase() {
  // A file never finalised did not get written.
  for (FWriterEntry& entry : AllWriters)
    if (!entry.bCompleted) entry.Completion.set_value(false);
}

void UMoviePipelineVideoOutputBase::OnReceiveImageDataImpl(FMoviePipelineMergerOutputFrame* InMergedOutputFrame) {
  FFrameTarget target;
  if (!InMergedOutputFrame || !GetFrameTarget(target)) return;
  UMoviePipeline* pipeline = target.Pipeline;
  const bool bConvertToSrgb = target.bConvertToSrgb;

  for (const auto& [passId, pixels] : InMergedOutputFrame->ImageOutputData) {
    if (!pixels) continue;
    FString format = target.Output->FileNameFormat;
    kelvo::movie_pipeline::ValidateOutputFormatString(format, InMergedOutputFrame->ImageOutputData.size() > 1, false);
    kelvo::movie_pipeline::RemoveFrameNumberFormatStrings(format, true);
    // A pass's file is known by the name it resolves to before any duplicate
    // suffix: once open, the file itself exists, and a new suffix would split it.
    const FString undecorated = kelvo::str::ReplaceAll(format, "{file_dup}", "");
    // Needed only for the call; the writer keeps the arguments of the second resolve, which belong
    // to its real path.
    FMoviePipelineFormatArgs keyArgs;
    const FString key =
        ResolvePassFilePath(target, undecorated, passId, GetFilenameExtension(), *InMergedOutputFrame, keyArgs);

    FMoviePipelineVideoCodecWriter* writer = nullptr;
    for (FWriterEntry& entry : AllWriters)
      if (entry.Key == key) writer = entry.Writer.get();
    if (!writer) {
      FMoviePipelineFormatArgs args;
      // Only a new file is resolved with the duplicate token in place, so its path can differ from
      // the key.
      const FString path =
          ResolvePassFilePath(target, format, passId, GetFilenameExtension(), *InMergedOutputFrame, args);
      std::error_code ec;
      if (const std::filesystem::path folder = std::filesystem::path(path).parent_path(); !folder.empty())
        std::filesystem::create_directories(folder, ec);
      std::unique_ptr<FMoviePipelineVideoCodecWriter> made = Initialize_GameThread(
          path, pixels->GetSize(), pixels->GetType(), pixels->GetBitDepth(), pixels->GetNumChannels());
      // No entry and no future exist yet, so the next frame of this pass tries again.
      if (!made) continue;
      FWriterEntry& entry = AllWriters.emplace_back();
      entry.Writer = std::move(made);
      entry.Key = key;
      // Points at the heap object, which stays put when AllWriters grows and moves its entries.
      writer = entry.Writer.get();
      writer->FileName = path;
      writer->FormatArgs = args;
      FMoviePipelineOutputFutureData data;
      data.Shot = ShotOf(target, *InMergedOutputFrame);
      data.PassIdentifier = passId;
      data.FilePath = path;
      // Registered before the file is opened, so that a failed open also reaches the pipeline, as
      // a false result.
      pipeline->AddOutputFuture(entry.Completion.get_future(), data);
      if (!Initialize_EncodeThread(writer)) {
        entry.Completion.set_value(false);
        // The entry stays in the list, so later frames find it instead of opening the file again.
        // The write and finalise hooks therefore also receive writers whose open failed.
        entry.bCompleted = true;
      }
    }
    writer->bConvertToSrgb = bConvertToSrgb;
    WriteFrame_EncodeThread(writer, pixels.get(), {});
  }
}

void UMoviePipelineVideoOutputBase::BeginFinalizeImpl() {
  // Every writer is told to begin before FinalizeImpl closes the first one.
  for (FWriterEntry& entry : AllWriters) BeginFinalize_EncodeThread(entry.Writer.get());
}

void UMoviePipelineVideoOutputBase::FinalizeImpl() {
  for (FWriterEntry& entry : AllWriters) {
    Finalize_EncodeThread(entry.Writer.get());
    // A file that failed to open has answered already, and setting a promise twice throws.
    if (!entry.bCompleted) entry.Completion.set_value(true);
    entry.bCompleted = true;
  }
  AllWriters.clear();
}

void UMoviePipelineVideoOutputBase::OnShotFinishedImpl(const UMoviePipelineExecutorShot* InShot, bool bFlushToDisk) {
  (void)InShot;
  // Without a flush the files stay open, and frames of the next shot that resolve to the same key
  // continue them.
  if (!bFlushToDisk) return;
  BeginFinalizeImpl();
  FinalizeImpl();
}
