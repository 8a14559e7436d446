#pragma once
// FMovieSceneFloatChannel: the keyed float curve of a sequencer section. It
// evaluates like a rich curve, but its key times are tick frames and its
// tangents are value change per tick.

#include <vector>

#include "engine/core/Map.h"
#include "engine/core/Types.h"
#include "engine/sequencer/CurveTypes.h"
#include "engine/sequencer/FrameRate.h"

struct FMovieSceneTangentData {
  float ArriveTangent = 0;
  float LeaveTangent = 0;
  float ArriveTangentWeight = 0;
  float LeaveTangentWeight = 0;
  ERichCurveTangentWeightMode TangentWeightMode = RCTWM_WeightedNone;

  friend bool operator==(const FMovieSceneTangentData&, const FMovieSceneTangentData&) = default;
};

struct FMovieSceneFloatValue {
  float Value = 0;
  ERichCurveInterpMode InterpMode = RCIM_Cubic;
  ERichCurveTangentMode TangentMode = RCTM_Auto;
  FMovieSceneTangentData Tangent;

  FMovieSceneFloatValue() = default;
  explicit FMovieSceneFloatValue(float value) : Value(value) {}

  friend bool operator==(const FMovieSceneFloatValue&, const FMovieSceneFloatValue&) = default;
};

class FMovieSceneFloatChannel {
 public:
  // Adds a key after any keys at the same frame, exactly as given: tangents
  // are not recomputed (see AutoSetTangents). Returns the key's index.
  int32 AddKey(FFrameNumber time, const FMovieSceneFloatValue& value);
  void RemoveKey(int32 index);
  void Reset();

  int32 GetNumKeys() const noexcept { return static_cast<int32>(Times.size()); }
  const std::vector<FFrameNumber>& GetTimes() const noexcept { return Times; }
  const std::vector<FMovieSceneFloatValue>& GetValues() const noexcept { return Values; }

  // Recomputes the tangents of automatic keys, as FRichCurve does.
  void AutoSetTangents(float tension = 0.0f);

  // Value at `time` (in ticks). Without keys: the default value, or nothing.
  TOptional<float> Evaluate(FFrameTime time) const;

  void SetDefault(float value) noexcept { DefaultValue = value; }
  void RemoveDefault() noexcept { DefaultValue.reset(); }
  TOptional<float> GetDefault() const noexcept { return DefaultValue; }

  ERichCurveExtrapolation PreInfinityExtrap = RCCE_Constant;
  ERichCurveExtrapolation PostInfinityExtrap = RCCE_Constant;

 private:
  // Parallel arrays: Values[i] is keyed at Times[i], sorted by time.
  std::vector<FFrameNumber> Times;
  std::vector<FMovieSceneFloatValue> Values;
  TOptional<float> DefaultValue;
};
