#pragma once
// Evaluation and automatic tangents over a sorted run of keys. Rich curves
// (times in seconds) and float channels (times in ticks) store their keys
// differently but must evaluate alike, so both go through these templates.

#include <cmath>
#include <cstddef>

#include "engine/sequencer/CurveTypes.h"

namespace kelvo::sequencer::detail {

// One key as the maths sees it. Tangents are value change per time unit of
// the curve that owns the key.
struct FCurvePoint {
  double Time = 0;
  float Value = 0;
  float ArriveTangent = 0;
  float LeaveTangent = 0;
  ERichCurveInterpMode InterpMode = RCIM_Linear;
  ERichCurveTangentMode TangentMode = RCTM_Auto;
};

inline double Slope(const FCurvePoint& a, const FCurvePoint& b) noexcept {
  const double span = b.Time - a.Time;
  return span > 0 ? (double(b.Value) - double(a.Value)) / span : 0.0;
}

// The segment leaving `a` towards `b`, at a time in [a.Time, b.Time). The
// leaving key's mode decides the shape.
inline double EvalSegment(const FCurvePoint& a, const FCurvePoint& b, double time) noexcept {
  const double span = b.Time - a.Time;
  if (!(span > 0)) return b.Value;
  const double alpha = (time - a.Time) / span;
  switch (a.InterpMode) {
    case RCIM_Linear:
      return a.Value + (double(b.Value) - a.Value) * alpha;
    case RCIM_Cubic: {
      // Unweighted Bezier: the inner control points sit a third of the span
      // along each tangent.
      const double p0 = a.Value;
      const double p1 = a.Value + a.LeaveTangent * span / 3.0;
      const double p2 = b.Value - b.ArriveTangent * span / 3.0;
      const double p3 = b.Value;
      const double u = 1.0 - alpha;
      return u * u * u * p0 + 3.0 * u * u * alpha * p1 + 3.0 * u * alpha * alpha * p2 + alpha * alpha * alpha * p3;
    }
    case RCIM_Constant:
    case RCIM_None:
      break;
  }
  return a.Value;
}

// Slope the curve continues with before its first key.
template <class KeyAt>
double SlopeBeforeFirst(std::size_t numKeys, const KeyAt& keyAt) {
  if (numKeys < 2) return 0;
  const FCurvePoint first = keyAt(0);
  if (first.InterpMode == RCIM_Linear) return Slope(first, keyAt(1));
  if (first.InterpMode == RCIM_Cubic) return first.LeaveTangent;
  return 0;
}

// Slope the curve continues with after its last key.
template <class KeyAt>
double SlopeAfterLast(std::size_t numKeys, const KeyAt& keyAt) {
  if (numKeys < 2) return 0;
  const FCurvePoint prev = keyAt(numKeys - 2);
  const FCurvePoint last = keyAt(numKeys - 1);
  if (prev.InterpMode == RCIM_Linear) return Slope(prev, last);
  if (prev.InterpMode == RCIM_Cubic) return last.ArriveTangent;
  return 0;
}

// `keyAt(i)` gives key i as an FCurvePoint; keys are sorted by time and
// numKeys > 0. Keys sharing a time: the later one continues the curve.
template <class KeyAt>
float EvalKeys(std::size_t numKeys, const KeyAt& keyAt, double time, ERichCurveExtrapolation pre,
               ERichCurveExtrapolation post) {
  const FCurvePoint first = keyAt(0);
  if (std::isnan(time)) return first.Value;
  if (time < first.Time) {
    if (pre != RCCE_Linear) return first.Value;
    return static_cast<float>(first.Value - SlopeBeforeFirst(numKeys, keyAt) * (first.Time - time));
  }
  const FCurvePoint last = keyAt(numKeys - 1);
  if (time >= last.Time) {
    if (post != RCCE_Linear) return last.Value;
    return static_cast<float>(last.Value + SlopeAfterLast(numKeys, keyAt) * (time - last.Time));
  }
  // The last key at or before `time`; it is not the final key, so i + 1 exists.
  std::size_t lo = 0, hi = numKeys - 1;
  while (hi - lo > 1) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (keyAt(mid).Time <= time)
      lo = mid;
    else
      hi = mid;
  }
  return static_cast<float>(EvalSegment(keyAt(lo), keyAt(lo + 1), time));
}

// Recomputes the tangents of every automatic key. An inner key takes the
// slope between its neighbours scaled by (1 - tension); an end key is flat
// unless the curve extrapolates linearly on that side, where it follows its
// single neighbour. `setTangent(i, t)` stores t as key i's arrive and leave tangent.
template <class KeyAt, class SetTangent>
void AutoSetTangents(std::size_t numKeys, const KeyAt& keyAt, const SetTangent& setTangent, float tension,
                     ERichCurveExtrapolation pre, ERichCurveExtrapolation post) {
  const double scale = 1.0 - double(tension);
  for (std::size_t i = 0; i < numKeys; ++i) {
    if (keyAt(i).TangentMode != RCTM_Auto) continue;
    double tangent = 0;
    if (i > 0 && i + 1 < numKeys) {
      tangent = scale * Slope(keyAt(i - 1), keyAt(i + 1));
    } else if (numKeys > 1 && i == 0 && pre == RCCE_Linear) {
      tangent = scale * Slope(keyAt(0), keyAt(1));
    } else if (numKeys > 1 && i + 1 == numKeys && post == RCCE_Linear) {
      tangent = scale * Slope(keyAt(i - 1), keyAt(i));
    }
    setTangent(i, static_cast<float>(tangent));
  }
}

}  // namespace kelvo::sequencer::detail
