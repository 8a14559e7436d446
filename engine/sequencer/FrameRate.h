#pragma once
// FFrameRate: frames per second as a fraction, and conversions between
// seconds and frame grids. Includes the frame and range types that go with it.

#include <cstdint>
#include <limits>

#include "engine/sequencer/FrameTime.h"
#include "engine/sequencer/Range.h"

struct FFrameRate {
  std::int32_t Numerator = 30;
  std::int32_t Denominator = 1;

  constexpr FFrameRate() = default;
  constexpr FFrameRate(std::int32_t numerator, std::int32_t denominator)
      : Numerator(numerator), Denominator(denominator) {}

  // Both parts positive. Conversions with an invalid rate give zero.
  constexpr bool IsValid() const noexcept { return Numerator > 0 && Denominator > 0; }
  // Frames per second.
  constexpr double AsDecimal() const noexcept { return IsValid() ? double(Numerator) / Denominator : 0.0; }
  // Seconds per frame.
  constexpr double AsInterval() const noexcept { return IsValid() ? double(Denominator) / Numerator : 0.0; }

  FFrameTime AsFrameTime(double seconds) const {
    return IsValid() ? FFrameTime::FromDecimal(seconds * Numerator / Denominator) : FFrameTime();
  }
  // The frame that contains `seconds`.
  FFrameNumber AsFrameNumber(double seconds) const { return AsFrameTime(seconds).FloorToFrame(); }
  constexpr double AsSeconds(FFrameTime time) const noexcept {
    return IsValid() ? time.AsDecimal() * Denominator / Numerator : 0.0;
  }

  // Equal rates, whatever the fraction's form: 60/2 equals 30/1.
  friend constexpr bool operator==(const FFrameRate& a, const FFrameRate& b) noexcept {
    return std::int64_t(a.Numerator) * b.Denominator == std::int64_t(b.Numerator) * a.Denominator;
  }
};

// `time` on the grid of `sourceRate` expressed on the grid of `destinationRate`.
// With either rate invalid the result is zero.
inline FFrameTime ConvertFrameTime(FFrameTime time, FFrameRate sourceRate, FFrameRate destinationRate) {
  if (!sourceRate.IsValid() || !destinationRate.IsValid()) return {};
  if (sourceRate == destinationRate) return time;
  const double scale = (double(destinationRate.Numerator) * sourceRate.Denominator) /
                       (double(destinationRate.Denominator) * sourceRate.Numerator);
  return FFrameTime::FromDecimal(time.AsDecimal() * scale);
}

namespace kelvo::sequencer {

// First and one-past-last whole frame of a frame range; an open end gives
// the extreme frame number.
constexpr FFrameNumber DiscreteInclusiveLower(const TRange<FFrameNumber>& range) {
  const auto& bound = range.GetLowerBound();
  if (bound.IsOpen()) return std::numeric_limits<std::int32_t>::min();
  if (bound.IsInclusive() || bound.GetValue().Value == std::numeric_limits<std::int32_t>::max())
    return bound.GetValue();
  return bound.GetValue() + 1;
}

constexpr FFrameNumber DiscreteExclusiveUpper(const TRange<FFrameNumber>& range) {
  const auto& bound = range.GetUpperBound();
  if (bound.IsOpen()) return std::numeric_limits<std::int32_t>::max();
  if (bound.IsExclusive() || bound.GetValue().Value == std::numeric_limits<std::int32_t>::max())
    return bound.GetValue();
  return bound.GetValue() + 1;
}

// Whole frames in the range; 0 for an empty one. Open ranges count to the
// extreme frame numbers.
constexpr std::int64_t DiscreteSize(const TRange<FFrameNumber>& range) {
  const std::int64_t size = std::int64_t(DiscreteExclusiveUpper(range).Value) - DiscreteInclusiveLower(range).Value;
  return size > 0 ? size : 0;
}

// Whether a frame time lies inside a range of frame numbers.
constexpr bool RangeContainsTime(const TRange<FFrameNumber>& range, FFrameTime time) {
  const auto toTime = [](const TRangeBound<FFrameNumber>& bound) {
    if (bound.IsOpen()) return TRangeBound<FFrameTime>::Open();
    const FFrameTime value(bound.GetValue());
    return bound.IsInclusive() ? TRangeBound<FFrameTime>::Inclusive(value) : TRangeBound<FFrameTime>::Exclusive(value);
  };
  return TRange<FFrameTime>(toTime(range.GetLowerBound()), toTime(range.GetUpperBound())).Contains(time);
}

}  // namespace kelvo::sequencer
