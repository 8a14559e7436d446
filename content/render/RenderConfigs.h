#pragma once
// The content's render configurations: the still configuration (the deferred
// pass into the application's PNG output) and the movie configuration, handed
// to the hub when the game instance starts, as the content's start-up does.

#include "engine/framework/Subsystem.h"

class UMoviePipelineMasterConfig;

class UContentRenderConfigs : public UGameInstanceSubsystem {
  KELVO_CLASS(UContentRenderConfigs, UGameInstanceSubsystem)

 public:
  void Initialize(FSubsystemCollectionBase& Collection) override;

  // Anti-aliasing samples of a still's frame and of a movie's.
  static constexpr int32 StillSpatialSamples = 4;
  // Path-traced samples per pixel of a still's frame and of a movie's.
  static constexpr int32 StillPathTraceSamples = 64;
  static constexpr int32 MoviePathTraceSamples = 16;

  // "/Game/Render/StillConfig" and "/Game/Render/MovieConfig".
  static UMoviePipelineMasterConfig* MakeStillConfig(UObject* Outer);
  static UMoviePipelineMasterConfig* MakeMovieConfig(UObject* Outer);
};
