#pragma once
// Helpers for output names shared by the outputs and the resolvers.

#include "engine/movie_pipeline/MoviePipelineFilenameTypes.h"
#include "engine/movie_pipeline/MoviePipelineFrameTypes.h"

namespace kelvo::movie_pipeline {

// Makes a format unique per output: with bIncludeRenderPass a missing
// "{render_pass}" is inserted as "{render_pass}." before the last
// frame-number token (or appended); with bTestFrameNumber a missing
// "{file_dup}" is inserted before the last frame-number token; in any case a
// format still without "{file_dup}" gets it appended.
void ValidateOutputFormatString(FString& InOutFilenameFormatString, bool bIncludeRenderPass, bool bTestFrameNumber);

// Removes every frame-number token ("{frame_number}", "{frame_number_shot}",
// "{frame_number_rel}", "{frame_number_shot_rel}").
void RemoveFrameNumberFormatStrings(FString& InOutFilenameFormatString, bool bIncludeShots);

// Adds the per-frame tokens and their metadata keys to the arguments.
void GetOutputStateFormatArgs(FMoviePipelineFormatArgs& InOutFormatArgs, const FString& InFrameNumber,
                              const FString& InFrameNumberShot, const FString& InFrameNumberRel,
                              const FString& InFrameNumberShotRel, const FString& InCameraName,
                              const FString& InShotName);

// "%0*d" of the number with width `ZeroPad`, one wider for a negative number.
FString FormatFrameNumber(int32 Number, int32 ZeroPad);

// The pipeline's default resolver: the job configuration's arguments, the
// frame tokens, date, time, "version" and an empty "file_dup", then the
// overrides; the format is expanded, "\" become "/", one trailing "." goes,
// and ".{ext}" is appended. Without a job nothing is resolved (false).
bool ResolveFilenameFormatArguments(const FString& InFormatString, const FMoviePipelineFilenameResolveParams& InParams,
                                    FString& OutFinalPath, FMoviePipelineFormatArgs& OutMergedFormatArgs);

}  // namespace kelvo::movie_pipeline
