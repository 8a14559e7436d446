#pragma once
// Frame numbers and frame times: a position on a frame grid, counted in whole
// frames plus a fraction. The grid's rate is kept elsewhere (FFrameRate).

#include <cmath>
#include <compare>
#include <cstdint>
#include <limits>

struct FFrameNumber {
  std::int32_t Value = 0;

  constexpr FFrameNumber() = default;
  constexpr FFrameNumber(std::int32_t value) : Value(value) {}  // NOLINT: frame numbers convert from integers

  friend constexpr auto operator<=>(FFrameNumber, FFrameNumber) = default;
  friend constexpr FFrameNumber operator+(FFrameNumber a, FFrameNumber b) { return a.Value + b.Value; }
  friend constexpr FFrameNumber operator-(FFrameNumber a, FFrameNumber b) { return a.Value - b.Value; }
  constexpr FFrameNumber operator-() const { return -Value; }
  constexpr FFrameNumber& operator+=(FFrameNumber o) {
    Value += o.Value;
    return *this;
  }
  constexpr FFrameNumber& operator-=(FFrameNumber o) {
    Value -= o.Value;
    return *this;
  }
};

// A frame number and a sub-frame in [0, 1). Negative times keep a positive
// sub-frame: -0.25 is frame -1 plus 0.75.
class FFrameTime {
 public:
  // The largest float below 1.
  static constexpr float MaxSubFrame = 0.99999994f;

  constexpr FFrameTime() = default;
  constexpr FFrameTime(std::int32_t frame) : FrameNumber(frame) {}  // NOLINT: like the engine's
  constexpr FFrameTime(FFrameNumber frame) : FrameNumber(frame) {}  // NOLINT
  // A sub-frame outside [0, 1) (or NaN) is clamped into it.
  constexpr FFrameTime(FFrameNumber frame, float subFrame) : FrameNumber(frame), SubFrame(ClampSubFrame(subFrame)) {}

  // Frames as a decimal, clamped to the frame number range; NaN gives 0.
  static FFrameTime FromDecimal(double decimalFrame) {
    constexpr double lowest = std::numeric_limits<std::int32_t>::min();
    constexpr double highest = std::numeric_limits<std::int32_t>::max();
    if (std::isnan(decimalFrame)) return {};
    if (decimalFrame <= lowest) return FFrameTime(std::numeric_limits<std::int32_t>::min());
    if (decimalFrame >= highest) return FFrameTime(std::numeric_limits<std::int32_t>::max());
    const double whole = std::floor(decimalFrame);
    auto frame = static_cast<std::int32_t>(whole);
    float sub = static_cast<float>(decimalFrame - whole);
    // A fraction just below 1 can round to 1 as a float.
    if (sub >= 1.0f) {
      ++frame;
      sub = 0.0f;
    }
    return FFrameTime(frame, sub);
  }

  constexpr FFrameNumber GetFrame() const noexcept { return FrameNumber; }
  constexpr float GetSubFrame() const noexcept { return SubFrame; }
  constexpr double AsDecimal() const noexcept { return double(FrameNumber.Value) + double(SubFrame); }

  constexpr FFrameNumber FloorToFrame() const noexcept { return FrameNumber; }
  constexpr FFrameNumber CeilToFrame() const noexcept { return SubFrame > 0.0f ? Next() : FrameNumber; }
  // Half a frame or more rounds up.
  constexpr FFrameNumber RoundToFrame() const noexcept { return SubFrame >= 0.5f ? Next() : FrameNumber; }

  friend constexpr bool operator==(const FFrameTime&, const FFrameTime&) = default;
  friend constexpr std::partial_ordering operator<=>(const FFrameTime& a, const FFrameTime& b) {
    if (a.FrameNumber != b.FrameNumber) return a.FrameNumber <=> b.FrameNumber;
    return a.SubFrame <=> b.SubFrame;
  }
  friend FFrameTime operator+(const FFrameTime& a, const FFrameTime& b) {
    return FromDecimal(a.AsDecimal() + b.AsDecimal());
  }
  friend FFrameTime operator-(const FFrameTime& a, const FFrameTime& b) {
    return FromDecimal(a.AsDecimal() - b.AsDecimal());
  }
  friend FFrameTime operator*(const FFrameTime& a, double scale) { return FromDecimal(a.AsDecimal() * scale); }

  FFrameNumber FrameNumber;

 private:
  static constexpr float ClampSubFrame(float subFrame) noexcept {
    if (!(subFrame > 0.0f)) return 0.0f;  // also NaN
    return subFrame < 1.0f ? subFrame : MaxSubFrame;
  }
  // The following frame; the last frame number has none and stays.
  constexpr FFrameNumber Next() const noexcept {
    return FrameNumber.Value == std::numeric_limits<std::int32_t>::max() ? FrameNumber : FrameNumber + 1;
  }

  float SubFrame = 0.0f;
};
