/*
 * Adds the output size to the file-name arguments as decimal text and copies the setting's own
 * fields from another setting.
 */
#include "engine/movie_pipeline/MoviePipelineOutputSetting.h"

KELVO_IMPLEMENT_CLASS(UMoviePipelineOutputSetting, "MoviePipelineOutputSetting", "/Script/MovieRenderPipelineCore")

void UMoviePipelineOutputSetting::GetFormatArguments(FMoviePipelineFormatArgs& InOutFormatArgs) const {
  // The job's frame rate is added by the configuration, which knows the sequence.
  InOutFormatArgs.FilenameArguments.Add("output_width", std::to_string(OutputResolution.X));
  InOutFormatArgs.FilenameArguments.Add("output_height", std::to_string(OutputResolution.Y));
}

void UMoviePipelineOutputSetting::CopyPropertiesFrom(const UMoviePipelineSetting& Source) {
  Super::CopyPropertiesFrom(Source);
  const auto* from = Cast<UMoviePipelineOutputSetting>(&Source);
  // A source of another class has by now passed on the enabled flag through Super; the output
  // fields then keep their values.
  if (!from) return;
  // Fields are listed by hand: one added to the class must be added here too, or copies lose it.
  OutputDirectory = from->OutputDirectory;
  FileNameFormat = from->FileNameFormat;
  OutputResolution = from->OutputResolution;
  bUseCustomFrameRate = from->bUseCustomFrameRate;
  OutputFrameRate = from->OutputFrameRate;
  bOverrideExistingOutput = from->bOverrideExistingOutput;
  ZeroPadFrameNumbers = from->ZeroPadFrameNumbers;
  FrameNumberOffset = from->FrameNumberOffset;
  bUseCustomPlaybackRange = from->bUseCustomPlaybackRange;
  CustomStartFrame = from->CustomStartFrame;
  CustomEndFrame = from->CustomEndFrame;
}
