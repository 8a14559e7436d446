#pragma once
// What a movie scene says at one moment: the value of every float property it
// drives and the camera it views through. A player applies these to the bound
// objects; the scene itself knows nothing of the properties' types.

#include <vector>

#include "engine/core/Guid.h"
#include "engine/core/Map.h"
#include "engine/sequencer/FrameRate.h"
#include "engine/sequencer/MovieSceneObjectBindingID.h"

class UMovieScene;

struct FMovieSceneFloatPropertyValue {
  FGuid ObjectBinding;
  FName PropertyName;
  FString PropertyPath;
  float Value = 0;
};

struct FMovieSceneEvaluation {
  // One entry per float track, in binding then track order.
  std::vector<FMovieSceneFloatPropertyValue> FloatProperties;
  // The camera cut in force, if any.
  TOptional<FMovieSceneObjectBindingID> CameraBinding;
};

namespace kelvo::sequencer {

// Evaluates at `tickTime`, a time at the scene's tick resolution. A float track
// gives a value when one of its sections holds the time and has a value
// there; of several such sections the one added last wins.
FMovieSceneEvaluation EvaluateMovieScene(const UMovieScene& movieScene, FFrameTime tickTime);

// The same at a time on the scene's display-rate grid.
FMovieSceneEvaluation EvaluateMovieSceneAtDisplayTime(const UMovieScene& movieScene, FFrameTime displayTime);

}  // namespace kelvo::sequencer
