#pragma once
// What an object bound to a sequence implements to receive the values of the
// float tracks that drive it (there is no property reflection here, so a
// player hands each value over by its property path).

#include "engine/core/String.h"

class IMovieSceneFloatPropertyTarget {
 public:
  virtual ~IMovieSceneFloatPropertyTarget() = default;
  virtual void SetMovieSceneFloatProperty(const FString& PropertyPath, float Value) = 0;
};
