#pragma once
// Where a rendered frame stands in the job: its numbers in the sequence, in
// the shot and in the output, and which pass of it a piece of output is.

#include "engine/core/Map.h"
#include "engine/core/String.h"
#include "engine/core/Types.h"

struct FMoviePipelinePassIdentifier {
  FString Name;

  FMoviePipelinePassIdentifier() = default;
  explicit FMoviePipelinePassIdentifier(FString InName) : Name(std::move(InName)) {}
  friend bool operator==(const FMoviePipelinePassIdentifier& A, const FMoviePipelinePassIdentifier& B) {
    return kelvo::str::EqualsIgnoreCase(A.Name, B.Name);
  }
};

struct FMoviePipelineFrameTimeData {
  // Playback speed of the frame relative to the sequence; 1 = real time.
  double TimeDilation = 1.0;
  // The frame's time in seconds from the start of the render range.
  double WorldSeconds = 0.0;
  double FrameDeltaTime = 0.0;
};

struct FMoviePipelineFrameOutputState {
  // The frame in the sequence's display rate (or the custom output rate).
  int32 SourceFrameNumber = 0;
  // The same counted from the start of the current shot.
  int32 CurrentShotSourceFrameNumber = 0;
  // Output frames counted from the first rendered frame, and within the shot.
  int32 OutputFrameNumber = 0;
  int32 ShotOutputFrameNumber = 0;
  int32 ShotIndex = 0;
  int32 TemporalSampleIndex = 0;
  int32 TemporalSampleCount = 1;
  FMoviePipelineFrameTimeData TimeData;
  TMap<FString, FString> FileMetadata;
};
