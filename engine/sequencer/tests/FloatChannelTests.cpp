/*
 * Feeds one table of keys to a tick-based float channel and to a rich curve in seconds and
 * compares them on a time grid, with the curve as the reference. A second test then works through
 * one channel from start to end, so each of its checks relies on the keys left by the steps before
 * it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/sequencer/MovieSceneFloatChannel.h"
#include "engine/sequencer/RichCurve.h"

namespace {

constexpr double TicksPerSecond = 24000.0;

FMovieSceneFloatValue ChannelKey(float value, ERichCurveInterpMode mode) {
  FMovieSceneFloatValue key(value);
  key.InterpMode = mode;
  return key;
}

struct FTestKey {
  float Seconds;
  float Value;
  ERichCurveInterpMode Mode;
};

// The same keys as a rich curve in seconds and as a channel in ticks must give
// the same values everywhere, tangents included.
TEST(FloatChannelTest, EvaluatesLikeTheRichCurve) {
  const std::vector<FTestKey> testKeys = {
      {0.0f, 0.0f, RCIM_Cubic}, {1.0f, 4.0f, RCIM_Linear}, {1.5f, 6.0f, RCIM_Constant},
      {2.0f, 1.0f, RCIM_Cubic}, {3.0f, 10.0f, RCIM_Cubic}, {4.0f, -2.0f, RCIM_Cubic},
  };
  FRichCurve curve;
  FMovieSceneFloatChannel channel;
  for (const FTestKey& s : testKeys) {
    curve.SetKeyInterpMode(curve.AddKey(s.Seconds, s.Value), s.Mode);
    // Each key time is a whole number of ticks (1.5 s gives 36000), so the cast to int32 drops
    // nothing. A time off the grid would shift the channel's key against the curve's.
    channel.AddKey(FFrameNumber(static_cast<int32>(s.Seconds * TicksPerSecond)), ChannelKey(s.Value, s.Mode));
  }
  // The curve recomputes automatic tangents in AddKey and SetKeyInterpMode, but the channel keeps
  // tangents as given until this call. Without it the cubic segments would differ.
  channel.AutoSetTangents();
  EXPECT_NEAR(channel.GetValues()[3].Tangent.LeaveTangent * TicksPerSecond, curve.GetConstRefOfKeys()[3].LeaveTangent,
              1e-4)
      << "channel tangents are per tick";

  // 0.125 is exact in binary, so the sum does not drift and samples land exactly on the keys,
  // including the jump from 6 to 1 at 2 s. The half second on each side covers extrapolation.
  for (double seconds = -0.5; seconds <= 4.5; seconds += 0.125) {
    const TOptional<float> fromChannel = channel.Evaluate(FFrameTime::FromDecimal(seconds * TicksPerSecond));
    ASSERT_TRUE(fromChannel.has_value());
    EXPECT_NEAR(*fromChannel, curve.Eval(static_cast<float>(seconds)), 1e-4) << seconds << " s";
  }
}

TEST(FloatChannelTest, KeysAreStoredAsGiven) {
  FMovieSceneFloatChannel channel;
  EXPECT_FALSE(channel.Evaluate(FFrameTime(0)).has_value()) << "no key and no default: no value";
  channel.SetDefault(3.0f);
  EXPECT_EQ(channel.Evaluate(FFrameTime(0)), 3.0f);

  // Cubic keys with the automatic mode but flat tangents ease in and out
  // until tangents are recomputed.
  EXPECT_EQ(channel.AddKey(FFrameNumber(1000), ChannelKey(10.0f, RCIM_Cubic)), 0);
  EXPECT_EQ(channel.AddKey(FFrameNumber(0), ChannelKey(0.0f, RCIM_Cubic)), 0) << "inserted in time order";
  EXPECT_EQ(channel.AddKey(FFrameNumber(1000), ChannelKey(20.0f, RCIM_Cubic)), 2) << "after a key at the same frame";
  EXPECT_EQ(channel.AddKey(FFrameNumber(2000), ChannelKey(20.0f, RCIM_Cubic)), 3);
  EXPECT_EQ(channel.GetTimes(), (std::vector<FFrameNumber>{0, 1000, 1000, 2000}));
  EXPECT_EQ(channel.GetValues()[1].Tangent, FMovieSceneTangentData());
  // A quarter of the way through control points 0, 0, 10, 10 gives 10 * (3 * 0.75 * 0.0625 +
  // 0.015625) = 1.5625; linear would give 2.5.
  EXPECT_NEAR(*channel.Evaluate(FFrameTime(250)), 1.5625f, 1e-5);
  EXPECT_EQ(channel.Evaluate(FFrameTime(1000)), 20.0f) << "the later of two keys at one frame continues";
  EXPECT_EQ(channel.Evaluate(FFrameTime(-50)), 0.0f);
  EXPECT_EQ(channel.Evaluate(FFrameTime(9000)), 20.0f);

  // Four keys become three, so index 3 is then just past the end; it and -1 must be ignored.
  channel.RemoveKey(1);
  channel.RemoveKey(-1);
  channel.RemoveKey(3);
  EXPECT_EQ(channel.GetNumKeys(), 3);
  channel.Reset();
  EXPECT_EQ(channel.Evaluate(FFrameTime(0)), 3.0f) << "the default outlives the keys";
}

}  // namespace
