/*
 * Stores a curve as separate time and value arrays and lends it to the shared curve math one point
 * at a time, through a callback. Each edit touches both arrays at the same index, which keeps them
 * parallel. Adding or removing a key leaves the tangents of its neighbours as they were until
 * AutoSetTangents is called.
 */
#include "engine/sequencer/MovieSceneFloatChannel.h"

#include <algorithm>
#include <cstddef>

#include "engine/sequencer/CurveMath.h"

namespace {

using kelvo::sequencer::detail::FCurvePoint;

// Times stay in ticks on the curve's x axis, which is why tangents are per tick.
FCurvePoint ToPoint(FFrameNumber time, const FMovieSceneFloatValue& key) {
  return {double(time.Value),       key.Value,      key.Tangent.ArriveTangent,
          key.Tangent.LeaveTangent, key.InterpMode, key.TangentMode};
}

}  // namespace

int32 FMovieSceneFloatChannel::AddKey(FFrameNumber time, const FMovieSceneFloatValue& value) {
  // Adding at frame 10 to keys at 0, 10 and 20 gives index 2, behind the equal one.
  const auto at = std::upper_bound(Times.begin(), Times.end(), time) - Times.begin();
  Times.insert(Times.begin() + at, time);
  Values.insert(Values.begin() + at, value);
  return static_cast<int32>(at);
}

void FMovieSceneFloatChannel::RemoveKey(int32 index) {
  if (index < 0 || index >= GetNumKeys()) return;
  Times.erase(Times.begin() + index);
  Values.erase(Values.begin() + index);
}

// The default value and the extrapolation modes survive.
void FMovieSceneFloatChannel::Reset() {
  Times.clear();
  Values.clear();
}

void FMovieSceneFloatChannel::AutoSetTangents(float tension) {
  kelvo::sequencer::detail::AutoSetTangents(
      Times.size(), [this](std::size_t i) { return ToPoint(Times[i], Values[i]); },
      [this](std::size_t i, float tangent) {
        Values[i].Tangent.ArriveTangent = tangent;
        Values[i].Tangent.LeaveTangent = tangent;
      },
      tension, PreInfinityExtrap, PostInfinityExtrap);
}

TOptional<float> FMovieSceneFloatChannel::Evaluate(FFrameTime time) const {
  if (Times.empty()) return DefaultValue;
  return kelvo::sequencer::detail::EvalKeys(
      Times.size(), [this](std::size_t i) { return ToPoint(Times[i], Values[i]); }, time.AsDecimal(), PreInfinityExtrap,
      PostInfinityExtrap);
}
