/*
 * Pins the arithmetic of frame times, frame rates and ranges, mostly through tables of cases that
 * print their label or input on failure. Frame times come first, then conversion between rates and
 * seconds, then range membership and set operations. The last test joins the two halves by asking
 * which whole frames, and which times with a fraction, a range of frames holds.
 */
#include <gtest/gtest.h>

#include <limits>

#include "engine/sequencer/FrameRate.h"

namespace {

constexpr FFrameRate Ticks{24000, 1};
// One display frame is 24000 / 30 = 800 ticks, the factor behind many of the expected values
// below.
constexpr FFrameRate Display{30, 1};

// Frame is the floor of Decimal and SubFrame the distance up from it, so the fraction is not
// negative even before zero: -1.25 is frame -2 plus 0.75.
struct FRoundingCase {
  double Decimal;
  std::int32_t Frame;
  float SubFrame;
  std::int32_t Floor, Ceil, Round;
};

TEST(FrameTimeTest, DecimalsAndRounding) {
  constexpr std::int32_t maxFrame = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t minFrame = std::numeric_limits<std::int32_t>::min();
  // Halves round upwards, not away from zero: 2.5 gives 3 and -0.5 gives 0. Values beyond int32
  // stop at its limits with no fraction, and NaN becomes frame 0.
  const FRoundingCase cases[] = {
      {7.0, 7, 0.0f, 7, 7, 7},
      {2.5, 2, 0.5f, 2, 3, 3},
      {2.49, 2, 0.49f, 2, 3, 2},
      {-0.5, -1, 0.5f, -1, 0, 0},
      {-1.25, -2, 0.75f, -2, -1, -1},
      {-0.75, -1, 0.25f, -1, 0, -1},
      {1e12, maxFrame, 0.0f, maxFrame, maxFrame, maxFrame},
      {-1e12, minFrame, 0.0f, minFrame, minFrame, minFrame},
      {std::numeric_limits<double>::quiet_NaN(), 0, 0.0f, 0, 0, 0},
  };
  for (const FRoundingCase& c : cases) {
    const FFrameTime t = FFrameTime::FromDecimal(c.Decimal);
    EXPECT_EQ(t.GetFrame().Value, c.Frame) << c.Decimal;
    EXPECT_NEAR(t.GetSubFrame(), c.SubFrame, 1e-6) << c.Decimal;
    EXPECT_EQ(t.FloorToFrame().Value, c.Floor) << c.Decimal;
    EXPECT_EQ(t.CeilToFrame().Value, c.Ceil) << c.Decimal;
    EXPECT_EQ(t.RoundToFrame().Value, c.Round) << c.Decimal;
  }
  // The fraction 1 - 1e-12 is too close to 1 for a float and would be stored as exactly 1, so
  // FromDecimal has to carry it into the frame.
  const FFrameTime nearlyNext = FFrameTime::FromDecimal(3.0 - 1e-12);
  EXPECT_LT(nearlyNext.GetSubFrame(), 1.0f) << "a fraction that rounds to 1 moves to the next frame";
  // A sub-frame handed straight to the constructor is clamped to the largest one allowed, here
  // from 1.5.
  EXPECT_EQ(FFrameTime(FFrameNumber(1), 1.5f).GetSubFrame(), FFrameTime::MaxSubFrame);
  EXPECT_EQ(FFrameTime(FFrameNumber(maxFrame), 0.9f).RoundToFrame().Value, maxFrame) << "no overflow";
  EXPECT_LT(FFrameTime(FFrameNumber(2), 0.25f), FFrameTime(3));
  // Frames compare first and sub-frames second. The fraction counts upwards below zero too, so
  // frame -1 with 0.5 means -0.5, which is later than -1.
  EXPECT_LT(FFrameTime(-1), FFrameTime(FFrameNumber(-1), 0.5f));
}

// Time counts frames of From; Expected is the same moment as a decimal count of To frames.
struct FConversionCase {
  const char* Label;
  FFrameTime Time;
  FFrameRate From, To;
  double Expected;
};

TEST(FrameRateTest, ConvertsBetweenGrids) {
  // A conversion goes through the ratio of the rates. For the drop-frame case, 30 frames last 30 *
  // 1001 / 30000 = 1.001 s, which is 30.03 frames at 30 per second. A zero numerator or
  // denominator yields time 0, not a division by zero.
  const FConversionCase cases[] = {
      {"thirty display frames are a second of ticks", FFrameTime(30), Display, Ticks, 24000},
      {"one display frame before zero", FFrameTime(-1), Display, Ticks, -800},
      {"display frame 10", FFrameTime(10), Display, Ticks, 8000},
      {"ticks back to display frames", FFrameTime(12000), Ticks, Display, 15},
      {"a fraction survives", FFrameTime(400), Ticks, Display, 0.5},
      {"film rate", FFrameTime(1), FFrameRate(24, 1), Ticks, 1000},
      {"drop-frame rate", FFrameTime(30), FFrameRate(30000, 1001), FFrameRate(30, 1), 30.03},
      {"equal rates in another form", FFrameTime(FFrameNumber(5), 0.25f), FFrameRate(60, 2), Display, 5.25},
      {"invalid source rate", FFrameTime(5), FFrameRate(0, 1), Display, 0},
      {"invalid destination rate", FFrameTime(5), Display, FFrameRate(30, 0), 0},
  };
  for (const FConversionCase& c : cases)
    EXPECT_NEAR(ConvertFrameTime(c.Time, c.From, c.To).AsDecimal(), c.Expected, 1e-4) << c.Label;
}

TEST(FrameRateTest, SecondsAndFrames) {
  EXPECT_DOUBLE_EQ(Display.AsDecimal(), 30.0);
  EXPECT_DOUBLE_EQ(Display.AsInterval(), 1.0 / 30.0);
  EXPECT_EQ(Ticks.AsFrameTime(4.0).GetFrame().Value, 96000);
  // Key times are floats: 0.1f is slightly above 0.1 and must still land on its tick.
  EXPECT_EQ(Ticks.AsFrameTime(0.1f).RoundToFrame().Value, 2400);
  // A third of a second has no exact double, so the product may fall a hair off 8000; rounding,
  // not flooring, makes the tick certain.
  EXPECT_EQ(Ticks.AsFrameTime(1.0 / 3.0).RoundToFrame().Value, 8000);
  // AsFrameNumber floors: 0.99 s is 29.7 display frames and still belongs to frame 29.
  EXPECT_EQ(Display.AsFrameNumber(0.99).Value, 29);
  EXPECT_DOUBLE_EQ(Ticks.AsSeconds(FFrameTime(36000)), 1.5);
  EXPECT_EQ(FFrameRate(0, 0).AsSeconds(FFrameTime(10)), 0.0);
  // Rates compare by ratio, so 60/2 equals 30/1 although the parts differ.
  EXPECT_EQ(FFrameRate(60, 2), Display);
  EXPECT_FALSE(FFrameRate(60, 1) == Display);
}

struct FContainsCase {
  const char* Label;
  TRange<int> Range;
  int Value;
  bool Contained;
};

TEST(RangeTest, BoundsDecideMembership) {
  using B = TRangeBound<int>;
  // The two-value constructor includes its lower end and excludes its upper one, while the
  // one-value constructor includes both. That is why TRange(5) holds 5 but TRange(5, 5) below is
  // empty.
  const FContainsCase cases[] = {
      {"lower inclusive", TRange<int>(0, 10), 0, true},
      {"upper exclusive", TRange<int>(0, 10), 10, false},
      {"upper inclusive", TRange<int>::Inclusive(0, 10), 10, true},
      {"lower exclusive", TRange<int>::Exclusive(0, 10), 0, false},
      {"open below", TRange<int>(B::Open(), B::Inclusive(3)), -1000000, true},
      {"open above", TRange<int>::AtLeast(3), 2, false},
      {"all", TRange<int>::All(), 42, true},
      {"empty", TRange<int>::Empty(), 0, false},
      {"single value", TRange<int>(5), 5, true},
  };
  for (const FContainsCase& c : cases) EXPECT_EQ(c.Range.Contains(c.Value), c.Contained) << c.Label;

  EXPECT_TRUE(TRange<int>::Empty().IsEmpty());
  EXPECT_TRUE(TRange<int>(5, 5).IsEmpty());
  // Bounds in the wrong order hold no value and count as empty.
  EXPECT_TRUE(TRange<int>::Inclusive(6, 5).IsEmpty());
  EXPECT_FALSE(TRange<int>(5).IsEmpty());
  EXPECT_FALSE(TRange<int>::All().IsEmpty());
}

TEST(RangeTest, HullAndIntersection) {
  using R = TRange<int>;
  EXPECT_EQ(R::Hull(R::Empty(), R::Inclusive(3, 4)), R::Inclusive(3, 4)) << "an empty range widens nothing";
  EXPECT_EQ(R::Hull(R::Inclusive(3, 4), R::Empty()), R::Inclusive(3, 4));
  EXPECT_EQ(R::Hull(R(0, 10), R::Inclusive(5, 10)), R::Inclusive(0, 10)) << "the inclusive end of equal values wins";
  EXPECT_EQ(R::Hull(R::Exclusive(0, 2), R(0, 1)), R(0, 2));
  // A hull also covers the gap between its inputs: 1 to 4 lie in neither range but do lie in the
  // result.
  EXPECT_EQ(R::Hull(R(0, 1), R::AtLeast(5)), R::AtLeast(0));

  // Each end comes from the tighter range and keeps its kind, so the upper 10 stays exclusive.
  EXPECT_EQ(R::Intersection(R(0, 10), R::Inclusive(5, 20)), R(5, 10));
  // Ranges that only touch share nothing, because the first one leaves out 5.
  EXPECT_TRUE(R::Intersection(R(0, 5), R(5, 10)).IsEmpty());
  EXPECT_TRUE(R(0, 5).Overlaps(R::Inclusive(4, 4)));
  EXPECT_FALSE(R(0, 5).Overlaps(R(5, 6)));
  EXPECT_EQ(R::Intersection(R::All(), R(1, 2)), R(1, 2));
}

TEST(RangeTest, DiscreteFrames) {
  using kelvo::sequencer::DiscreteExclusiveUpper;
  using kelvo::sequencer::DiscreteInclusiveLower;
  using kelvo::sequencer::DiscreteSize;
  using kelvo::sequencer::RangeContainsTime;
  using R = TRange<FFrameNumber>;
  // The discrete helpers turn either kind of bound into a half-open span of whole frames: an
  // exclusive lower 0 starts at frame 1, and an inclusive upper 10 ends before frame 11.
  EXPECT_EQ(DiscreteInclusiveLower(R::Exclusive(0, 10)).Value, 1);
  EXPECT_EQ(DiscreteExclusiveUpper(R::Inclusive(0, 10)).Value, 11);
  EXPECT_EQ(DiscreteSize(R(8000, 8800)), 800);
  EXPECT_EQ(DiscreteSize(R::Empty()), 0);
  // An open upper end has no frame of its own and reads as the largest int32.
  EXPECT_EQ(DiscreteExclusiveUpper(R::All()).Value, std::numeric_limits<std::int32_t>::max());

  EXPECT_TRUE(RangeContainsTime(R::Inclusive(0, 10), FFrameTime(10)));
  EXPECT_FALSE(RangeContainsTime(R::Inclusive(0, 10), FFrameTime(FFrameNumber(10), 0.5f)))
      << "a sub-frame past an inclusive end is outside";
  // The fraction takes part in the test: 9.9 is still below the exclusive end 10.
  EXPECT_TRUE(RangeContainsTime(R(0, 10), FFrameTime(FFrameNumber(9), 0.9f)));
  EXPECT_FALSE(RangeContainsTime(R(0, 10), FFrameTime(10)));
  EXPECT_TRUE(RangeContainsTime(R::All(), FFrameTime(-5)));
}

}  // namespace
