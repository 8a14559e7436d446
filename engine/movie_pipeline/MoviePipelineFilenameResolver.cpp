/*
 * Turns a filename format with {tokens} into the path of an output file.
 * ValidateOutputFormatString and RemoveFrameNumberFormatStrings adapt the format beforehand;
 * ResolveFilenameFormatArguments then gathers the arguments, formats the name and tries numbered
 * variants until one can be written. Those variants differ only through {file_dup}, which is why
 * validation makes sure the format has it. Arguments are merged in a fixed order, configuration
 * first and the caller's overrides last.
 */
#include "engine/movie_pipeline/MoviePipelineFilenameResolver.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/movie_pipeline/MoviePipelineExecutorJob.h"
#include "engine/movie_pipeline/MoviePipelineMasterConfig.h"
#include "engine/movie_pipeline/MoviePipelineOutputSetting.h"
#include "engine/movie_pipeline/StringFormat.h"

namespace kelvo::movie_pipeline {

namespace {

// The braces are part of each token, so a search for {frame_number} does not match inside
// {frame_number_shot}.
constexpr const char* FrameNumberTokens[] = {"{frame_number}", "{frame_number_shot}", "{frame_number_rel}",
                                             "{frame_number_shot_rel}"};

bool Contains(const FString& text, std::string_view token) {
  return kelvo::str::FindIgnoreCase(text, token) != std::string_view::npos;
}

// Where the last frame-number token starts, or npos.
std::size_t LastFrameNumberToken(const FString& format) {
  std::size_t last = std::string_view::npos;
  for (const char* token : FrameNumberTokens) {
    for (std::size_t at = kelvo::str::FindIgnoreCase(format, token); at != std::string_view::npos;
         at = kelvo::str::FindIgnoreCase(format, token, at + 1))
      if (last == std::string_view::npos || at > last) last = at;
  }
  return last;
}

// Keeps the frame number at the end of the name, where image sequences expect it; a format without
// one gets the text appended.
void InsertBeforeFrameNumber(FString& format, const FString& text) {
  const std::size_t at = LastFrameNumberToken(format);
  if (at == std::string_view::npos)
    format += text;
  else
    format.insert(at, text);
}

// Free disk space of 64 MiB or less counts as full.
bool CanWriteToFile(const FString& path, bool bOverwriteExisting) {
  std::error_code ec;
  std::filesystem::path probe(path);
  while (probe.has_parent_path() && !std::filesystem::exists(probe, ec)) probe = probe.parent_path();
  const std::filesystem::space_info space = std::filesystem::space(probe.empty() ? "." : probe, ec);
  // If the free space cannot be read, the disk does not count as full and only the file's
  // existence matters.
  if (!ec && space.available <= 64ull * 1024 * 1024) return false;
  return bOverwriteExisting || !std::filesystem::exists(path, ec);
}

}  // namespace

// The pass goes in first, so {file_dup} lands between it and the number: "a.{frame_number}"
// becomes "a.{render_pass}.{frame_number}" and then "a.{render_pass}.{file_dup}{frame_number}".
// Tokens already there are left where they are.
void ValidateOutputFormatString(FString& InOutFilenameFormatString, bool bIncludeRenderPass, bool bTestFrameNumber) {
  if (bIncludeRenderPass && !Contains(InOutFilenameFormatString, "{render_pass}"))
    InsertBeforeFrameNumber(InOutFilenameFormatString, "{render_pass}.");
  if (bTestFrameNumber && !Contains(InOutFilenameFormatString, "{file_dup}"))
    InsertBeforeFrameNumber(InOutFilenameFormatString, "{file_dup}");
  if (!Contains(InOutFilenameFormatString, "{file_dup}")) InOutFilenameFormatString += "{file_dup}";
}

void RemoveFrameNumberFormatStrings(FString& InOutFilenameFormatString, bool bIncludeShots) {
  for (const char* token : FrameNumberTokens) {
    const std::string_view t(token);
    if (!bIncludeShots && t.find("shot") != std::string_view::npos) continue;
    // The search resumes at the same position because erasing pulls the following text back to it;
    // starting one further on would miss a token directly behind. Separators stay, so
    // "a.{frame_number}" leaves "a.".
    for (std::size_t at = kelvo::str::FindIgnoreCase(InOutFilenameFormatString, t); at != std::string_view::npos;
         at = kelvo::str::FindIgnoreCase(InOutFilenameFormatString, t, at))
      InOutFilenameFormatString.erase(at, t.size());
  }
}

// Writes the same six values twice, under token names for the filename and under "unreal/" keys
// for the file's metadata, so the two cannot disagree.
void GetOutputStateFormatArgs(FMoviePipelineFormatArgs& InOutFormatArgs, const FString& InFrameNumber,
                              const FString& InFrameNumberShot, const FString& InFrameNumberRel,
                              const FString& InFrameNumberShotRel, const FString& InCameraName,
                              const FString& InShotName) {
  TMap<FString, FString>& args = InOutFormatArgs.FilenameArguments;
  args.Add("frame_number", InFrameNumber);
  args.Add("frame_number_shot", InFrameNumberShot);
  args.Add("frame_number_rel", InFrameNumberRel);
  args.Add("frame_number_shot_rel", InFrameNumberShotRel);
  args.Add("camera_name", InCameraName);
  args.Add("shot_name", InShotName);
  TMap<FString, FString>& meta = InOutFormatArgs.FileMetadata;
  meta.Add("unreal/sequencerFrameNumber", InFrameNumber);
  meta.Add("unreal/shotFrameNumber", InFrameNumberShot);
  meta.Add("unreal/sequencerFrameNumberRel", InFrameNumberRel);
  meta.Add("unreal/shotFrameNumberRel", InFrameNumberShotRel);
  meta.Add("unreal/cameraName", InCameraName);
  meta.Add("unreal/shotName", InShotName);
}

FString FormatFrameNumber(int32 Number, int32 ZeroPad) {
  // The width of printf counts the minus sign, so a negative number gets one more: with a pad of
  // 4, 5 gives "0005" and -5 gives "-0005". Longer numbers are not cut.
  const int32 width = std::max(0, ZeroPad) + (Number < 0 ? 1 : 0);
  return kelvo::str::Printf("%0*d", width, Number);
}

bool ResolveFilenameFormatArguments(const FString& InFormatString, const FMoviePipelineFilenameResolveParams& InParams,
                                    FString& OutFinalPath, FMoviePipelineFormatArgs& OutMergedFormatArgs) {
  const UMoviePipelineExecutorJob* job = InParams.Job;
  const UMoviePipelineMasterConfig* config = job ? job->GetConfiguration() : nullptr;
  if (!config) {
    KELVO_LOG(LogMovieRenderPipeline, Error,
              "Cannot resolve Filename Format Arguments without a Job to pull settings from.");
    return false;
  }
  const UMoviePipelineOutputSetting* output = config->GetOutputSettings();
  const int32 zeroPad = output ? output->ZeroPadFrameNumbers : InParams.ZeroPadFrameNumberCount;
  const int32 offset = (output ? output->FrameNumberOffset : 0) + InParams.AdditionalFrameNumberOffset;
  // Without an output setting existing files are overwritten, so no numbered variant is tried for
  // them.
  const bool bOverwrite = output ? output->bOverrideExistingOutput : true;

  OutMergedFormatArgs.InJob = const_cast<UMoviePipelineExecutorJob*>(job);
  OutMergedFormatArgs.FileMetadata = InParams.FileMetadata;
  // Comes before the arguments set below, so those win where a name occurs in both.
  config->GetFormatArguments(OutMergedFormatArgs, true);

  FString frame = FormatFrameNumber(InParams.FrameNumber + offset, zeroPad);
  FString frameShot = FormatFrameNumber(InParams.FrameNumberShot + offset, zeroPad);
  const FString frameRel = FormatFrameNumber(InParams.FrameNumberRel + offset, zeroPad);
  const FString frameShotRel = FormatFrameNumber(InParams.FrameNumberShotRel + offset, zeroPad);
  // The plain tokens now print relative numbers: with frame 1010 and relative frame 10,
  // {frame_number} gives "0010" at a pad of 4.
  if (InParams.bForceRelativeFrameNumbers) {
    frame = frameRel;
    frameShot = frameShotRel;
  }
  const UMoviePipelineExecutorShot* shot = InParams.ShotOverride;
  // An override beats the shot's own name, and the placeholder appears only when both are empty.
  FString cameraName = shot && !shot->InnerName.empty() ? shot->InnerName : FString("NoCamera");
  FString shotName = shot && !shot->OuterName.empty() ? shot->OuterName : FString("NoShot");
  if (!InParams.CameraNameOverride.empty()) cameraName = InParams.CameraNameOverride;
  if (!InParams.ShotNameOverride.empty()) shotName = InParams.ShotNameOverride;
  GetOutputStateFormatArgs(OutMergedFormatArgs, frame, frameShot, frameRel, frameShotRel, cameraName, shotName);

  TMap<FString, FString>& args = OutMergedFormatArgs.FilenameArguments;
  args.Add("date", InParams.InitializationTime.ToString("%Y.%m.%d"));
  args.Add("time", InParams.InitializationTime.ToString("%H.%M.%S"));
  args.Add("job_author", job->Author);
  args.Add("version", kelvo::str::Printf("v%0*d", 3, InParams.InitializationVersion));
  // Empty for the first try, so a name that is free gets no suffix.
  args.Add("file_dup", "");
  for (const auto& [key, value] : InParams.FileNameFormatOverrides) args.Add(key, value);

  // A copy, so the suffixes tried below stay out of the merged arguments the caller receives.
  FStringFormatNamedArguments formatArgs = args;
  FString base = kelvo::str::FormatNamed(InFormatString, formatArgs);
  FPaths::NormalizeFilename(base);
  // Dropped because the extension brings its own dot; "a." would otherwise become "a..png".
  if (!base.empty() && base.back() == '.') base.pop_back();
  // No extension is set in this function, so "ext" has to be among the arguments merged above.
  const FString extension = kelvo::str::FormatNamed(".{ext}", formatArgs);
  FString candidate = base + extension;
  // A format without "{file_dup}" cannot change name, so its first retry ends
  // the search and the file is written over; a full disk ends it at the limit.
  for (int32 dup = 2; !CanWriteToFile(candidate, bOverwrite) && dup < 10000; ++dup) {
    // Numbering starts at 2, the plain name being the first: for "a{file_dup}", a taken "a.png"
    // leads to "a_(2).png", then "a_(3).png".
    formatArgs.Add("file_dup", kelvo::str::Printf("_(%d)", dup));
    FString next = kelvo::str::FormatNamed(InFormatString, formatArgs) + extension;
    if (next == candidate) break;
    candidate = std::move(next);
  }
  OutFinalPath = candidate;
  // True means that a path was built; after a search that ended early or at the limit, the file
  // may still exist or the disk be full.
  return true;
}

}  // namespace kelvo::movie_pipeline
