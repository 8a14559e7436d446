/*
 * Checks the rich curve against values worked out by hand: evaluation, automatic tangents, lookup
 * by time, and the link between handles and keys. The small builders make keys for SetKeys, which
 * sorts them and recomputes automatic tangents, so cases that depend on exact tangents use user
 * keys. Later tests edit one curve step by step, and their checks depend on the order of those
 * edits.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/sequencer/RichCurve.h"

namespace {

// The tangent mode stays automatic, so tangents are left to SetKeys; a linear or constant segment
// does not use them.
FRichCurveKey Key(float time, float value, ERichCurveInterpMode mode = RCIM_Linear) {
  FRichCurveKey key(time, value);
  key.InterpMode = mode;
  return key;
}

// A cubic key whose tangents are the caller's, so SetKeys keeps them.
FRichCurveKey UserKey(float time, float value, float arrive, float leave) {
  // This constructor leaves the tangent mode automatic, so it has to be changed separately, or
  // SetKeys would overwrite both tangents.
  FRichCurveKey key(time, value, arrive, leave, RCIM_Cubic);
  key.TangentMode = RCTM_User;
  return key;
}

struct FEvalCase {
  const char* Label;
  std::vector<FRichCurveKey> Keys;
  float Time;
  float Expected;
};

// A cubic segment is a Bezier curve whose outer control points are the two key values. The inner
// ones are first value + leave tangent * span / 3 and second value - arrive tangent * span / 3.
// For `arriving` the third point is 3 - 3 * 3 / 3 = 0.
TEST(RichCurveTest, EvaluatesAgainstHandComputedValues) {
  const std::vector<FRichCurveKey> linear = {Key(0, 0), Key(2, 10)};
  const std::vector<FRichCurveKey> stepped = {Key(0, 5, RCIM_Constant), Key(2, 10)};
  // Control points 0, 3, 3, 3 over a span of 3.
  const std::vector<FRichCurveKey> cubic = {UserKey(0, 0, 0, 3), UserKey(3, 3, 0, 0)};
  // Flat tangents: control points 0, 0, 10, 10.
  const std::vector<FRichCurveKey> eased = {UserKey(0, 0, 0, 0), UserKey(2, 10, 0, 0)};
  // Control points 0, 0, 0, 3: the arrive tangent pulls the end down.
  const std::vector<FRichCurveKey> arriving = {UserKey(0, 0, 0, 0), UserKey(3, 3, 3, 0)};
  const std::vector<FRichCurveKey> mixed = {Key(0, 0, RCIM_Linear), UserKey(2, 10, 0, 0), Key(4, 0)};
  // For `cubic` half way, the points 0, 3, 3, 3 give 3 * (1 - 0.125) = 2.625. For `arriving` only
  // the last point counts: 3 * 0.125 = 0.375. A time equal to a key's belongs to the segment that
  // starts there, so `stepped` is already 10 at 2.0.
  const FEvalCase cases[] = {
      {"linear quarter", linear, 0.5f, 2.5f},
      {"linear at a key", linear, 2.0f, 10.0f},
      {"before the first key holds", linear, -1.0f, 0.0f},
      {"after the last key holds", linear, 7.0f, 10.0f},
      {"constant holds to the next key", stepped, 1.999f, 5.0f},
      {"constant switches at the next key", stepped, 2.0f, 10.0f},
      {"cubic half way", cubic, 1.5f, 2.625f},
      {"cubic third of the way", cubic, 1.0f, 4.0f / 3.0f + 2.0f / 3.0f + 1.0f / 9.0f},
      {"cubic flat tangents half way", eased, 1.0f, 5.0f},
      {"cubic flat tangents quarter", eased, 0.5f, 1.5625f},
      {"cubic arrive tangent", arriving, 1.5f, 0.375f},
      {"the leaving key decides: linear into a cubic key", mixed, 1.0f, 5.0f},
      {"the leaving key decides: cubic out of it", mixed, 3.0f, 5.0f},
  };
  for (const FEvalCase& c : cases) {
    // A new curve for each case keeps keys and settings from leaking into the next.
    FRichCurve curve;
    curve.SetKeys(c.Keys);
    EXPECT_NEAR(curve.Eval(c.Time), c.Expected, 1e-5) << c.Label;
  }
}

TEST(RichCurveTest, DefaultsAndExtrapolation) {
  FRichCurve curve;
  EXPECT_FALSE(curve.HasAnyData());
  EXPECT_EQ(curve.Eval(3.0f, 7.0f), 7.0f) << "no key: the caller's default";
  curve.SetDefaultValue(2.0f);
  EXPECT_TRUE(curve.HasAnyData());
  EXPECT_EQ(curve.Eval(3.0f, 7.0f), 2.0f) << "no key: the curve's own default wins";

  // The default value 2 remains set, but it no longer counts once there are keys: before the first
  // key the curve holds 4.
  curve.SetKeys({Key(1, 4), Key(3, 8)});
  EXPECT_EQ(curve.Eval(0.0f), 4.0f);
  // The slope is (8 - 4) / (3 - 1) = 2 per second, so one second before the first key gives 4 - 2
  // = 2 and two seconds after the last gives 8 + 4 = 12.
  curve.PreInfinityExtrap = RCCE_Linear;
  curve.PostInfinityExtrap = RCCE_Linear;
  EXPECT_FLOAT_EQ(curve.Eval(0.0f), 2.0f) << "continues the first segment's slope";
  EXPECT_FLOAT_EQ(curve.Eval(5.0f), 12.0f) << "continues the last segment's slope";
  // NaN gives the first key's value even though linear extrapolation is on.
  EXPECT_EQ(curve.Eval(std::numeric_limits<float>::quiet_NaN()), 4.0f) << "NaN time is not a crash";
}

TEST(RichCurveTest, AutoTangentsOfThreeKeys) {
  FRichCurve curve;
  for (const auto& [t, v] : {std::pair{0.0f, 0.0f}, {1.0f, 4.0f}, {3.0f, 10.0f}})
    curve.SetKeyInterpMode(curve.AddKey(t, v), RCIM_Cubic);
  // This refers to the curve's own array, so the checks below see each recomputed tangent without
  // fetching the keys again.
  const auto& keys = curve.GetConstRefOfKeys();
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[0].LeaveTangent, 0.0f) << "end keys are flat under constant extrapolation";
  EXPECT_EQ(keys[2].ArriveTangent, 0.0f);
  // The neighbours are (0, 0) and (3, 10), so the slope is 10 / 3; the middle key's own value
  // plays no part.
  EXPECT_FLOAT_EQ(keys[1].ArriveTangent, 10.0f / 3.0f) << "slope between the neighbours";
  EXPECT_FLOAT_EQ(keys[1].LeaveTangent, 10.0f / 3.0f);
  // Control points 0, 0, 4 - (10/3)/3, 4 over a span of 1.
  EXPECT_NEAR(curve.Eval(0.5f), 3 * 0.125 * (4 - 10.0 / 9.0) + 0.125 * 4, 1e-5);

  // The slope is multiplied by 1 - tension: 0.5 * 10 / 3 = 5 / 3.
  curve.AutoSetTangents(0.5f);
  EXPECT_FLOAT_EQ(keys[1].LeaveTangent, 5.0f / 3.0f) << "tension scales the slope down";

  // Extrapolation is a plain field, so changing it does not update tangents; the call that follows
  // does, and also puts the tension back to 0. The last key then gets (10 - 4) / (3 - 1) = 3.
  curve.PostInfinityExtrap = RCCE_Linear;
  curve.AutoSetTangents();
  EXPECT_FLOAT_EQ(keys[2].ArriveTangent, 3.0f) << "linear extrapolation: the last key follows its neighbour";

  // A user tangent survives edits that recompute the automatic ones.
  curve.SetKeyTangentMode(curve.GetKeyHandles()[1], RCTM_User);
  // An automatic tangent would now become 40 / 3. The user key keeps the 10 / 3 it had when its
  // mode changed.
  curve.SetKeyValue(curve.GetKeyHandles()[2], 40.0f);
  EXPECT_FLOAT_EQ(keys[1].LeaveTangent, 10.0f / 3.0f);
}

TEST(RichCurveTest, UpdateOrAddKeyHonoursTheTolerance) {
  FRichCurve curve;
  const FKeyHandle first = curve.UpdateOrAddKey(1.0f, 5.0f, false, 1e-4f);
  ASSERT_TRUE(first.IsValid());

  // The new time is 0.00005 away, inside the tolerance of 0.0001; the next one, 1.0005, is 0.0005
  // away and outside it.
  EXPECT_EQ(curve.UpdateOrAddKey(1.00005f, 6.0f, false, 1e-4f), first) << "within the tolerance: same key";
  EXPECT_EQ(curve.GetNumKeys(), 1);
  EXPECT_EQ(curve.GetKey(first).Value, 6.0f);
  EXPECT_EQ(curve.GetKey(first).Time, 1.0f) << "an update keeps the key's time";

  const FKeyHandle second = curve.UpdateOrAddKey(1.0005f, 7.0f, false, 1e-4f);
  EXPECT_NE(second, first) << "beyond the tolerance: a new key";
  EXPECT_EQ(curve.GetNumKeys(), 2);

  // The tolerance reaches both ways, so a time slightly before the key finds it too.
  EXPECT_EQ(curve.FindKey(0.99995f, 1e-4f), first);
  EXPECT_FALSE(curve.FindKey(2.0f, 1e-4f).IsValid());
  EXPECT_FALSE(curve.FindKey(std::numeric_limits<float>::quiet_NaN()).IsValid());
}

TEST(RichCurveTest, SetKeyTimeResortsAndHandlesFollowTheirKeys) {
  FRichCurve curve;
  const FKeyHandle a = curve.AddKey(0.0f, 10.0f);
  const FKeyHandle b = curve.AddKey(1.0f, 20.0f);
  const FKeyHandle c = curve.AddKey(2.0f, 30.0f);

  // The first key becomes the last. Handles have to be moved together with their keys, since the
  // two arrays are matched by index.
  curve.SetKeyTime(a, 3.0f);
  EXPECT_EQ(curve.GetKeyHandles(), (std::vector<FKeyHandle>{b, c, a}));
  EXPECT_EQ(curve.GetKey(a).Value, 10.0f);
  EXPECT_EQ(curve.GetFirstKey().Value, 20.0f);
  EXPECT_EQ(curve.GetLastKey().Time, 3.0f);

  // Onto another key's time: both stay, the moved one after the other.
  curve.SetKeyTime(c, 1.0f);
  // The order is unchanged because a moved key goes after the keys already at its new time, and b
  // was at 1.0 first.
  EXPECT_EQ(curve.GetKeyHandles(), (std::vector<FKeyHandle>{b, c, a}));
  EXPECT_EQ(curve.GetNumKeys(), 3);
  EXPECT_EQ(curve.Eval(1.0f), 30.0f) << "the later of two keys at one time continues the curve";
  // Starting from -1 shows that GetTimeRange really wrote both values.
  float lo = -1, hi = -1;
  curve.GetTimeRange(lo, hi);
  EXPECT_EQ(lo, 1.0f);
  EXPECT_EQ(hi, 3.0f);

  curve.DeleteKey(b);
  EXPECT_FALSE(curve.IsKeyHandleValid(b));
  EXPECT_EQ(curve.GetKey(c).Value, 30.0f) << "other handles survive a deletion";
  EXPECT_EQ(curve.GetKey(b), FRichCurveKey()) << "an unknown handle reads as a default key";
  // The handle b was deleted above, so this must neither fail nor bring the key back.
  curve.SetKeyTime(b, 9.0f);
  curve.SetKeyTime(c, std::numeric_limits<float>::infinity());
  EXPECT_EQ(curve.GetKey(c).Time, 1.0f) << "unknown handles and non-finite times change nothing";
}

TEST(RichCurveTest, AddingKeys) {
  FRichCurve curve;
  EXPECT_FALSE(curve.AddKey(std::numeric_limits<float>::quiet_NaN(), 1.0f).IsValid());
  EXPECT_EQ(curve.GetNumKeys(), 0);

  curve.AddKey(0.0f, 350.0f);
  // 10 lies 340 below the previous 350, so one turn is added: 370 is only 20 away.
  const FKeyHandle unwound = curve.AddKey(1.0f, 10.0f, true);
  EXPECT_FLOAT_EQ(curve.GetKey(unwound).Value, 370.0f) << "unwinding moves by whole turns towards the previous key";
  // At 1e30 neighbouring floats are much further apart than 360, so stepping by single turns would
  // never change the value. The call has to return, with a finite result.
  const FKeyHandle huge = curve.AddKey(2.0f, 1e30f, true);
  EXPECT_TRUE(std::isfinite(curve.GetKey(huge).Value));

  const FRichCurveKey made = curve.GetKey(unwound);
  EXPECT_EQ(made.InterpMode, RCIM_Linear);
  EXPECT_EQ(made.TangentMode, RCTM_Auto);
  EXPECT_EQ(made.TangentWeightMode, RCTWM_WeightedNone);

  // A requested handle is used when free; later handles do not collide with it.
  FRichCurve other;
  // The handle comes from another curve, but its id is still free in this one and is therefore
  // accepted.
  const FKeyHandle wanted = other.AddKey(0.0f, 1.0f, false, huge);
  EXPECT_EQ(wanted, huge);
  const FKeyHandle next = other.AddKey(1.0f, 2.0f, false, huge);
  EXPECT_NE(next, huge) << "a handle in use is not given twice";
  // Ids handed out later must also skip those that were requested, or two keys would share a
  // handle.
  EXPECT_NE(other.AddKey(2.0f, 3.0f), next);
}

TEST(RichCurveTest, SetKeysSortsAndDropsUnorderableKeys) {
  FRichCurve curve;
  const FKeyHandle old = curve.AddKey(0.0f, 1.0f);
  // NaN has no place in an order by time, so that key is dropped before it can upset the sort. The
  // two keys at 2 differ in value to show that the sort is stable.
  curve.SetKeys({Key(2, 20), Key(std::numeric_limits<float>::quiet_NaN(), 99), Key(1, 10), Key(2, 21)});
  const auto& keys = curve.GetConstRefOfKeys();
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[0].Value, 10.0f);
  EXPECT_EQ(keys[1].Value, 20.0f) << "keys at one time keep their given order";
  EXPECT_EQ(keys[2].Value, 21.0f);
  // None of the new keys may reuse the old id, or a handle kept from before would silently name a
  // different key.
  EXPECT_FALSE(curve.IsKeyHandleValid(old)) << "replaced keys lose their handles";
  EXPECT_EQ(curve.GetKeyHandles().size(), 3u);

  curve.Reset();
  EXPECT_EQ(curve.GetNumKeys(), 0);
  // An empty curve answers with a default key, so callers can read the result without checking for
  // keys first.
  EXPECT_EQ(curve.GetFirstKey(), FRichCurveKey());
}

}  // namespace
