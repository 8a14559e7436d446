#pragma once
// The inputs and outputs of output-name resolution.

#include "engine/core/DateTime.h"
#include "engine/core/Map.h"
#include "engine/core/String.h"
#include "engine/core/Types.h"

class UMoviePipelineExecutorJob;
class UMoviePipelineExecutorShot;

struct FMoviePipelineFormatArgs {
  // Every argument a file name may use, by name.
  TMap<FString, FString> FilenameArguments;
  // Written into file metadata where a format supports it.
  TMap<FString, FString> FileMetadata;
  UMoviePipelineExecutorJob* InJob = nullptr;
};

struct FMoviePipelineFilenameResolveParams {
  int32 FrameNumber = 0;
  int32 FrameNumberShot = 0;
  int32 FrameNumberRel = 0;
  int32 FrameNumberShotRel = 0;
  FString CameraNameOverride;
  FString ShotNameOverride;
  int32 ZeroPadFrameNumberCount = 0;
  bool bForceRelativeFrameNumbers = false;
  TMap<FString, FString> FileNameFormatOverrides;
  TMap<FString, FString> FileMetadata;
  FDateTime InitializationTime;
  int32 InitializationVersion = 0;
  UMoviePipelineExecutorJob* Job = nullptr;
  UMoviePipelineExecutorShot* ShotOverride = nullptr;
  int32 AdditionalFrameNumberOffset = 0;
};
