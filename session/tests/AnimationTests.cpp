/*
 * Exercises the camera animation in three settings: editing and playing its curves outside any
 * world, writing and reading them as JSON, and turning them into level sequences for the player's
 * pawn in a started test engine. Keys are made at the animation's current time, so the helpers
 * move that time first and a test goes on from the last keyed time unless it sets another. Curve
 * values are numbered by curve, which makes a mixed-up curve order show as a wrong number. The
 * fixture's event counters also run during preparation, so some tests clear them before the call
 * they examine.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/framework/GameplayStatics.h"
#include "engine/framework/Pawn.h"
#include "engine/sequencer/LevelSequence.h"
#include "engine/sequencer/MovieSceneFloatTrack.h"
#include "session/Serializer.h"
#include "session/presets/KelvoAnimation.h"
#include "session/tests/KelvoTestEngine.h"

namespace {

using kelvo::test::FKelvoTestEngine;

// Curve number i gets First + i: Twelve(10) runs from 10 for Yaw to 21 for SubjectRoll, so a value
// tells which curve it belongs to.
std::vector<float> Twelve(float First) {
  std::vector<float> Values;
  for (int Index = 0; Index < NumCameraCurves; ++Index) Values.push_back(First + static_cast<float>(Index));
  return Values;
}

// Times come in stored order with duplicates kept, so comparing them also checks the sorting.
std::vector<float> KeyTimes(const FRichCurve& Curve) {
  std::vector<float> Times;
  for (const FRichCurveKey& Key : Curve.GetConstRefOfKeys()) Times.push_back(Key.Time);
  return Times;
}

// An animation outside any world, with counters on its events.
class AnimationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Animation = NewObject<UKelvoAnimation>();
    Animation->OnKeyframesChanged.AddLambda([this] { ++KeyframesChanged; });
    Animation->OnLengthChanged.AddLambda([this](float NewLength) { Lengths.push_back(NewLength); });
    Animation->OnPlayingChanged.AddLambda([this](bool bPlaying) { Playing.push_back(bPlaying); });
  }
  void TearDown() override { Animation->MarkAsGarbage(); }

  // Keys every curve with Twelve(First) at Time.
  void KeyAt(float Time, float First) {
    // CreateKeyframe takes no time of its own, so the current time is moved first; it stays there
    // afterwards, and several tests rely on that.
    Animation->SetCurrentTime(Time);
    Animation->CreateKeyframe(Twelve(First), false, false);
  }
  const FRichCurve& Yaw() const { return Animation->GetCurve(ECameraCurve::CC_Yaw); }

  UKelvoAnimation* Animation = nullptr;
  int KeyframesChanged = 0;
  std::vector<float> Lengths;
  std::vector<bool> Playing;
};

TEST_F(AnimationTest, CreateKeyframeUpdatesAKeyWithinTheToleranceAndAddsOtherwise) {
  struct Case {
    float SecondTime;
    int ExpectedKeys;
  };
  for (const Case& C : {Case{1.00005f, 1}, Case{0.99995f, 1}, Case{1.0002f, 2}}) {
    SCOPED_TRACE(C.SecondTime);
    // Only Yaw receives the second key, so only Yaw is emptied between cases. The other curves
    // keep their key at 1, which KeyAt then updates in place.
    Animation->GetCurve(ECameraCurve::CC_Yaw).Reset();
    KeyAt(1.0f, 10.0f);
    Animation->SetCurrentTime(C.SecondTime);
    Animation->CreateKeyframe({50.0f}, true, true);
    ASSERT_EQ(Yaw().GetNumKeys(), C.ExpectedKeys);
    // Searched with the tolerance because an updated key may still sit at 1 rather than at
    // SecondTime.
    const FKeyHandle Updated = Yaw().FindKey(C.SecondTime, UKelvoAnimation::KeyTimeTolerance);
    EXPECT_EQ(Yaw().GetKey(Updated).Value, 50.0f);
    const FRichCurve& Pitch = Animation->GetCurve(ECameraCurve::CC_Pitch);
    EXPECT_EQ(Pitch.GetKey(Pitch.FindKey(1.0f)).Value, 11.0f) << "a one-value array touches only the Yaw curve";
    EXPECT_TRUE(Animation->IsSmartOrigin() && Animation->IsAutoFocus());
  }
}

TEST_F(AnimationTest, CreateKeyframeCutsLongArraysRecomputesLengthAndTellsListeners) {
  // Two values more than there are curves; they have to be dropped.
  std::vector<float> Fourteen = Twelve(0);
  Fourteen.push_back(99);
  Fourteen.push_back(98);
  Animation->SetCurrentTime(2.5f);
  Animation->CreateKeyframe(Fourteen, false, false);
  EXPECT_EQ(Animation->GetLength(), 2.5f);
  EXPECT_EQ(KeyframesChanged, 1);
  EXPECT_EQ(Lengths, (std::vector<float>{2.5f}));
  // GetValues evaluates at the current time, 2.5, where each curve has its only key, so exactly
  // the first twelve values come back, without 99 and 98.
  EXPECT_EQ(Animation->GetValues(), Twelve(0));

  Animation->CreateKeyframe(Twelve(1), false, false);
  EXPECT_EQ(Lengths.size(), 1u) << "an unchanged length is not told again";
}

TEST_F(AnimationTest, KeysTakeTheInterpolationOfTheLinearFlag) {
  Animation->bLinear = false;
  KeyAt(0, 0);
  EXPECT_EQ(Yaw().GetFirstKey().InterpMode, RCIM_Cubic);
  EXPECT_EQ(Yaw().GetFirstKey().TangentMode, RCTM_Auto);

  // Set directly, because SetLinear would convert the key that is already there and the next check
  // needs it still cubic.
  Animation->bLinear = true;
  KeyAt(0, 5);
  EXPECT_EQ(Yaw().GetFirstKey().InterpMode, RCIM_Cubic) << "updating a key keeps its interpolation";
  KeyAt(1, 5);
  EXPECT_EQ(Yaw().GetLastKey().InterpMode, RCIM_Linear);
}

TEST_F(AnimationTest, UpdateKeyFrameWritesTheFirstOrLastKeyAndResetsItsModes) {
  KeyAt(0, 0);
  KeyAt(4, 100);
  FRichCurve& YawCurve = Animation->GetCurve(ECameraCurve::CC_Yaw);
  // Gives the last key a tangent mode other than automatic, so that finding RCTM_Auto below proves
  // a reset.
  YawCurve.SetKeyTangentMode(YawCurve.FindKey(4), RCTM_User);
  Animation->bLinear = false;
  KeyframesChanged = 0;

  Animation->UpdateKeyFrame(false, {7.0f, 8.0f}, true, false);
  EXPECT_EQ(KeyTimes(Yaw()), (std::vector<float>{0, 4}));
  EXPECT_EQ(Yaw().GetLastKey().Value, 7.0f);
  EXPECT_EQ(Yaw().GetLastKey().InterpMode, RCIM_Cubic);
  EXPECT_EQ(Yaw().GetLastKey().TangentMode, RCTM_Auto);
  EXPECT_EQ(Animation->GetCurve(ECameraCurve::CC_Pitch).GetLastKey().Value, 8.0f);
  // Two values reach only Yaw and Pitch. TargetX, the third curve, keeps its 100 + 2.
  EXPECT_EQ(Animation->GetCurve(ECameraCurve::CC_TargetX).GetLastKey().Value, 102.0f);
  EXPECT_TRUE(Animation->IsSmartOrigin());
  EXPECT_FALSE(Animation->IsAutoFocus());

  // The current time is still 4, so the key at 0 is picked by the flag and not by the time.
  Animation->UpdateKeyFrame(true, {-1.0f}, false, false);
  EXPECT_EQ(Yaw().GetFirstKey().Value, -1.0f);
  EXPECT_EQ(Yaw().GetFirstKey().InterpMode, RCIM_Cubic);
  EXPECT_EQ(KeyframesChanged, 2);
}

TEST_F(AnimationTest, MoveKeyframeOntoAnotherKeysTimeKeepsBothKeys) {
  KeyAt(0, 0);
  KeyAt(2, 20);
  KeyAt(4, 40);
  // Away from both the old and the new key time, so the check below shows that moving a key leaves
  // the current time alone.
  Animation->SetCurrentTime(1);
  KeyframesChanged = 0;
  Lengths.clear();

  // 4.00005 finds the key at 4 through the tolerance. It lands beside the key already at 2, so the
  // times 0, 2, 4 become 0, 2, 2 and the length drops from 4 to 2.
  Animation->MoveKeyframe(4.00005f, 2.0f);
  EXPECT_EQ(KeyTimes(Yaw()), (std::vector<float>{0, 2, 2}));
  EXPECT_EQ(Animation->GetLength(), 2.0f);
  EXPECT_EQ(Lengths, (std::vector<float>{2.0f}));
  EXPECT_EQ(Animation->GetCurrentTime(), 1.0f);

  Animation->MoveKeyframe(3.0f, 5.0f);
  EXPECT_EQ(KeyTimes(Yaw()), (std::vector<float>{0, 2, 2})) << "no key at the old time";
  EXPECT_EQ(KeyframesChanged, 2) << "told even when nothing moved";
}

TEST_F(AnimationTest, DeleteKeyframeRemovesTheKeyAtTheCurrentTimeFromEveryCurve) {
  KeyAt(0, 0);
  KeyAt(3, 30);
  // The current time is still 3 from the last KeyAt, so the keys at 3 go and those at 0 stay.
  Animation->DeleteKeyframe();
  for (int Curve = 0; Curve < NumCameraCurves; ++Curve)
    EXPECT_EQ(KeyTimes(Animation->GetCurve(static_cast<ECameraCurve>(Curve))), (std::vector<float>{0})) << Curve;
  EXPECT_EQ(Animation->GetLength(), 0.0f);
  // The first key, at 0, leaves the length at 0 and tells nothing; the rise to 3 and the fall back
  // to 0 are told.
  EXPECT_EQ(Lengths, (std::vector<float>{3.0f, 0.0f}));
}

TEST_F(AnimationTest, AdvanceTime) {
  struct Case {
    const char* Label;
    float Length;
    bool bLoop;
    float Start;
    float Delta;
    float ExpectedTime;
    bool bStillPlaying;
  };
  // A loop takes the length off once: 3 + 10 = 13 becomes 9, past the end and still playing, while
  // 3 + 1 = 4 becomes 0. Without a loop, 3 + 2 = 5 is held at 4 and playback stops. With length 0,
  // subtraction alone would leave 0.5, but the time is expected to stay at 0.
  const Case Cases[] = {
      {"within the animation", 4, true, 1, 1, 2, true},
      {"loop wraps once, not modulo", 4, true, 3, 10, 9, true},
      {"loop wraps at exactly the end", 4, true, 3, 1, 0, true},
      {"no loop stops at the end", 4, false, 3, 2, 4, false},
      {"empty loop stays at its start", 0, true, 0, 0.5f, 0, true},
      {"empty animation without loop stops", 0, false, 0, 0.5f, 0, false},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Label);
    UKelvoAnimation* Local = NewObject<UKelvoAnimation>();
    // Keys at 0 and at Length give the wanted length; without any key it is 0, which makes the
    // empty cases.
    if (C.Length > 0) {
      Local->CreateKeyframe({0}, false, false);
      Local->SetCurrentTime(C.Length);
      Local->CreateKeyframe({1}, false, false);
    }
    ASSERT_EQ(Local->GetLength(), C.Length);
    Local->bLoop = C.bLoop;
    Local->SetPlaying(true);
    // Set after SetPlaying, which rewinds to 0 and would wipe out the start time.
    Local->SetCurrentTime(C.Start);
    Local->AdvanceTime(C.Delta);
    EXPECT_FLOAT_EQ(Local->GetCurrentTime(), C.ExpectedTime);
    EXPECT_EQ(Local->IsPlaying(), C.bStillPlaying);
    Local->MarkAsGarbage();
  }
}

TEST_F(AnimationTest, AdvanceTimeDoesNothingWhileStopped) {
  KeyAt(4, 0);
  Animation->SetCurrentTime(1);
  Animation->AdvanceTime(1);
  EXPECT_EQ(Animation->GetCurrentTime(), 1.0f);
}

TEST_F(AnimationTest, SetPlayingRewindsBothWaysAndTellsOnlyChanges) {
  KeyAt(4, 0);
  Animation->SetCurrentTime(2);
  Animation->SetPlaying(true);
  EXPECT_EQ(Animation->GetCurrentTime(), 0.0f);
  // Already playing, so no second event: the list below holds true once.
  Animation->SetPlaying(true);
  Animation->SetCurrentTime(3);
  Animation->SetPlaying(false);
  EXPECT_EQ(Animation->GetCurrentTime(), 0.0f);
  EXPECT_EQ(Playing, (std::vector<bool>{true, false}));

  Animation->bLoop = false;
  Animation->SetPlaying(true);
  // 0 + 5 passes the end at 4, so the animation stops by itself. That tells false like
  // SetPlaying(false), but without the rewind to 0.
  Animation->AdvanceTime(5);
  EXPECT_EQ(Playing, (std::vector<bool>{true, false, true, false}));
  EXPECT_EQ(Animation->GetCurrentTime(), 4.0f) << "a finished animation rests at its end";
}

TEST_F(AnimationTest, SetCurrentTimeClampsBelowZeroOnly) {
  KeyAt(4, 0);
  Animation->SetCurrentTime(-2);
  EXPECT_EQ(Animation->GetCurrentTime(), 0.0f);
  // 10 lies past the length of 4 and is kept, as there is no upper limit.
  Animation->SetCurrentTime(10);
  EXPECT_EQ(Animation->GetCurrentTime(), 10.0f);
}

TEST_F(AnimationTest, GetValuesNeedsYawKeysAndEvaluatesEveryCurve) {
  Animation->GetCurve(ECameraCurve::CC_Distance).AddKey(0, 1600);
  EXPECT_TRUE(Animation->GetValues().empty());

  KeyAt(0, 0);
  KeyAt(2, 10);
  // Halfway between the keys: Yaw goes from 0 to 10 and gives 5, SubjectRoll from 11 to 21 and
  // gives 16.
  Animation->SetCurrentTime(1);
  const std::vector<float> Values = Animation->GetValues();
  ASSERT_EQ(Values.size(), 12u);
  EXPECT_FLOAT_EQ(Values[0], 5.0f);
  EXPECT_FLOAT_EQ(Values[11], 16.0f);
}

TEST_F(AnimationTest, JumpsGoToTheNearestKeyOfAnyCurve) {
  Animation->GetCurve(ECameraCurve::CC_Yaw).AddKey(0, 0);
  Animation->GetCurve(ECameraCurve::CC_Yaw).AddKey(3, 0);
  Animation->GetCurve(ECameraCurve::CC_SubjectRoll).AddKey(1.5f, 0);
  // From 0 the nearest later key is SubjectRoll's at 1.5, although Yaw's own next key is at 3.
  Animation->JumpToNextKey();
  EXPECT_EQ(Animation->GetCurrentTime(), 1.5f);
  Animation->JumpToNextKey();
  EXPECT_EQ(Animation->GetCurrentTime(), 3.0f);
  Animation->JumpToNextKey();
  EXPECT_EQ(Animation->GetCurrentTime(), 3.0f) << "no later key";
  // The first two steps go from 3 to 1.5 and then to 0; the third finds no earlier key and stays.
  Animation->JumpToPrevKey();
  Animation->JumpToPrevKey();
  Animation->JumpToPrevKey();
  EXPECT_EQ(Animation->GetCurrentTime(), 0.0f);
}

TEST_F(AnimationTest, SetLinearConvertsEveryKey) {
  KeyAt(0, 0);
  KeyAt(2, 10);
  FRichCurve& YawCurve = Animation->GetCurve(ECameraCurve::CC_Yaw);
  // Broken tangents and weights on one key give the conversion to cubic something to clear; the
  // loop below expects automatic, unweighted keys throughout.
  YawCurve.SetKeyTangentMode(YawCurve.FindKey(2), RCTM_Break);
  YawCurve.SetKeyTangentWeightMode(YawCurve.FindKey(2), RCTWM_WeightedBoth);

  Animation->SetLinear(false);
  EXPECT_FALSE(Animation->IsLinear());
  for (int Curve = 0; Curve < NumCameraCurves; ++Curve) {
    for (const FRichCurveKey& Key : Animation->GetCurve(static_cast<ECameraCurve>(Curve)).GetConstRefOfKeys()) {
      EXPECT_EQ(Key.InterpMode, RCIM_Cubic);
      EXPECT_EQ(Key.TangentMode, RCTM_Auto);
      EXPECT_EQ(Key.TangentWeightMode, RCTWM_WeightedNone);
    }
  }
  Animation->SetLinear(true);
  EXPECT_EQ(Yaw().GetLastKey().InterpMode, RCIM_Linear);
}

// ---- JSON ----

FString SaveCondensed(UKelvoAnimation& Animation) {
  // The condensed form has no whitespace between fields, so tests can compare whole texts or
  // search for a piece. The order of the fields counts in such a comparison.
  USerializer* Serializer = NewObject<USerializer>();
  Animation.Save(Serializer);
  return kelvo::json::WriteCondensed(*Serializer->GetRootObject());
}

UKelvoAnimation* LoadFromText(const FString& Text) {
  USerializer* Serializer = NewObject<USerializer>();
  // EXPECT rather than ASSERT, since GoogleTest's ASSERT can only be used in functions that return
  // nothing. The caller gets a new animation.
  EXPECT_TRUE(Serializer->LoadFromString(Text)) << Text;
  UKelvoAnimation* Animation = NewObject<UKelvoAnimation>();
  Animation->Load(Serializer);
  return Animation;
}

TEST_F(AnimationTest, SaveWritesFlagsThenKeyedCurvesOnly) {
  Animation->bLinear = false;
  // Distance is the seventh curve, so seven values are needed to reach it; the zeros between only
  // fill the places.
  Animation->CreateKeyframe({0, 0, 0, 0, 0, 0, 1600}, true, false);
  Animation->SetCurrentTime(4);
  Animation->CreateKeyframe({180, 0, 0, 0, 0, 0, 1200}, true, false);
  // Emptying the five filler curves leaves Yaw and Distance as the only keyed ones, so a curve
  // without keys is seen to get no field at all, not an empty array.
  for (ECameraCurve Cleared : {ECameraCurve::CC_Pitch, ECameraCurve::CC_TargetX, ECameraCurve::CC_TargetY,
                               ECameraCurve::CC_TargetZ, ECameraCurve::CC_FocalLength})
    Animation->GetCurve(Cleared).Reset();
  EXPECT_EQ(SaveCondensed(*Animation),
            R"({"Name":"Untitled","Loop":true,"Linear":false,"SmartOrigin":true,"AutoFocus":false,)"
            R"("Yaw":[[0,0],[4,180]],"Distance":[[0,1600],[4,1200]]})");
}

TEST_F(AnimationTest, SaveWritesTheTangentDataOfNonAutomaticKeys) {
  struct Case {
    ERichCurveInterpMode Interp;
    ERichCurveTangentMode Tangent;
    ERichCurveTangentWeightMode Weight;
    const char* Expected;
  };
  // After time and value come the tangent mode, the interpolation and the weight mode as numbers.
  // In these cases the tangents 0.5 and 0.25 follow only for cubic keys, then the weights the
  // weight mode uses: 3 on the arrive side, 4 on the leave side. So the linear key ends after its
  // modes, and the constant key weighted on leave ends in 4.
  const Case Cases[] = {
      {RCIM_Linear, RCTM_Break, RCTWM_WeightedNone, "[1,2,2,0,0]"},
      {RCIM_Cubic, RCTM_User, RCTWM_WeightedNone, "[1,2,1,2,0,0.5,0.25]"},
      {RCIM_Cubic, RCTM_User, RCTWM_WeightedBoth, "[1,2,1,2,3,0.5,0.25,3,4]"},
      {RCIM_Constant, RCTM_User, RCTWM_WeightedArrive, "[1,2,1,1,1,3]"},
      {RCIM_Constant, RCTM_None, RCTWM_WeightedLeave, "[1,2,3,1,2,4]"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Expected);
    UKelvoAnimation* Local = NewObject<UKelvoAnimation>();
    FRichCurveKey Key(1, 2, 0.5f, 0.25f, C.Interp);
    Key.TangentMode = C.Tangent;
    Key.TangentWeightMode = C.Weight;
    Key.ArriveTangentWeight = 3;
    Key.LeaveTangentWeight = 4;
    // The key is put in whole, since keys made by CreateKeyframe would not carry these modes.
    Local->GetCurve(ECameraCurve::CC_Yaw).SetKeys({Key});
    const FString Saved = SaveCondensed(*Local);
    EXPECT_NE(Saved.find(FString("\"Yaw\":[") + C.Expected + "]"), FString::npos) << Saved;

    // Only time and value come back; the tangents are recomputed.
    UKelvoAnimation* Loaded = LoadFromText(Saved);
    const FRichCurveKey& Back = Loaded->GetCurve(ECameraCurve::CC_Yaw).GetFirstKey();
    EXPECT_EQ(Back.Time, 1.0f);
    EXPECT_EQ(Back.Value, 2.0f);
    EXPECT_EQ(Back.TangentMode, RCTM_Auto);
    EXPECT_EQ(Back.TangentWeightMode, RCTWM_WeightedNone);
    Local->MarkAsGarbage();
    Loaded->MarkAsGarbage();
  }
}

TEST_F(AnimationTest, AutomaticKeysRoundTripThroughText) {
  Animation->Name = "Orbit";
  Animation->bLoop = false;
  Animation->bLinear = false;
  KeyAt(0, 0);
  KeyAt(1.25f, 10);
  KeyAt(4, -3);
  USerializer* Serializer = NewObject<USerializer>();
  Animation->Save(Serializer);

  UKelvoAnimation* Loaded = LoadFromText(Serializer->ToString());
  EXPECT_EQ(Loaded->Name, "Orbit");
  EXPECT_FALSE(Loaded->bLoop);
  EXPECT_FALSE(Loaded->bLinear);
  EXPECT_EQ(Loaded->GetLength(), 4.0f);
  for (int Curve = 0; Curve < NumCameraCurves; ++Curve) {
    const auto Which = static_cast<ECameraCurve>(Curve);
    // Compares whole keys, not just times and values. This works because the keys are automatic:
    // their modes follow from the Linear flag, and loading rebuilds them from the same times and
    // values.
    EXPECT_EQ(Loaded->GetCurve(Which).GetConstRefOfKeys(), Animation->GetCurve(Which).GetConstRefOfKeys()) << Curve;
  }
  EXPECT_FALSE(Loaded->IsPlaying()) << "loading does not start playback";
  Loaded->MarkAsGarbage();
}

TEST_F(AnimationTest, LoadSortsKeysSkipsBadOnesAndLeavesMissingFields) {
  FRichCurve& Pitch = Animation->GetCurve(ECameraCurve::CC_Pitch);
  // Pitch and SubjectRoll hold keys before the load, to tell a field that is absent from one that
  // is an empty array.
  Pitch.AddKey(0, -0.5f);
  FRichCurve& Roll = Animation->GetCurve(ECameraCurve::CC_SubjectRoll);
  Roll.AddKey(7, 1);
  Animation->bLoop = false;
  Animation->Name = "Before";
  USerializer* Serializer = NewObject<USerializer>();
  // Of the Yaw entries, [4, 180], [0, 0, 9] and [2, 90] count: time and value must both be
  // numbers, and the extra 9 does no harm. [1] is too short, "90" and true are no numbers, and the
  // string, null and object are no arrays. A bad entry is skipped alone, without ending the load.
  ASSERT_TRUE(Serializer->LoadFromString(
      R"({"Name": {"en-US": "Turntable", "de-DE": "Drehteller"}, "Linear": false,)"
      R"( "Yaw": [[4, 180], [0, 0, 9], [1], "x", [3, "90"], null, {"t": 1}, [true, 5], [2, 90]],)"
      R"( "SubjectRoll": [], "Distance": "far"})"));
  Animation->Load(Serializer);

  EXPECT_EQ(Animation->Name, "Turntable");
  EXPECT_FALSE(Animation->bLoop) << "a missing flag keeps its value";
  EXPECT_FALSE(Animation->bLinear);
  EXPECT_EQ(KeyTimes(Yaw()), (std::vector<float>{0, 2, 4}));
  EXPECT_EQ(Yaw().GetConstRefOfKeys()[1].Value, 90.0f);
  // These entries carry no interpolation of their own, so the new keys follow the Linear flag read
  // from the same text.
  for (const FRichCurveKey& Key : Yaw().GetConstRefOfKeys()) EXPECT_EQ(Key.InterpMode, RCIM_Cubic);
  EXPECT_EQ(Pitch.GetNumKeys(), 1) << "a curve without a field keeps its keys";
  EXPECT_EQ(Roll.GetNumKeys(), 0) << "an empty array empties the curve";
  EXPECT_EQ(Animation->GetCurve(ECameraCurve::CC_Distance).GetNumKeys(), 0);
  // Taken from Yaw's last key; SubjectRoll's former key at 7 no longer counts.
  EXPECT_EQ(Animation->GetLength(), 4.0f);
}

// ---- level sequences ----

class ATestSequenceGameMode : public AKelvoGameModeBase {
  KELVO_CLASS(ATestSequenceGameMode, AKelvoGameModeBase)
 public:
  // Gives the player a plain APawn, the actor that the generated sequences bind to.
  ATestSequenceGameMode() { DefaultPawnClass = APawn::StaticClass(); }
};
KELVO_IMPLEMENT_CLASS(ATestSequenceGameMode, "TestSequenceGameMode", "/Script/KELVOTests")

constexpr int32 TicksPerDisplayFrame = 24000 / 30;

// Runs a whole test engine, because a sequence needs a world and a player pawn. The animation is
// created with the hub as its outer; one without an outer gets no sequence, as the last test
// shows.
class AnimationSequenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use Animation
    // and Pawn without checking them again.
    ASSERT_TRUE(Engine.Started()) << Engine.GetStartError();
    Animation = NewObject<UKelvoAnimation>(Engine.Hub());
    Pawn = UGameplayStatics::GetPlayerPawn(Engine.GetWorld(), 0);
    ASSERT_NE(Pawn, nullptr);
  }

  // The float tracks of the pawn's binding by property path.
  static TMap<FString, UMovieSceneFloatTrack*> TracksByPath(const UMovieScene& MovieScene, const FGuid& Binding) {
    // Binding has to be one of MovieScene's own, as the lookup's result is used directly. Tracks
    // of other types are left out.
    TMap<FString, UMovieSceneFloatTrack*> Tracks;
    for (UMovieSceneTrack* Track : MovieScene.FindBinding(Binding)->GetTracks())
      if (auto* Float = Cast<UMovieSceneFloatTrack>(Track)) Tracks.Add(Float->GetPropertyPath(), Float);
    return Tracks;
  }
  // Null when the track has no section or the first is not a float section, so callers check the
  // result before using it.
  static UMovieSceneFloatSection* OnlySection(UMovieSceneTrack* Track) {
    const std::vector<UMovieSceneSection*> Sections = Track->GetAllSections();
    EXPECT_EQ(Sections.size(), 1u);
    return Sections.empty() ? nullptr : Cast<UMovieSceneFloatSection>(Sections.front());
  }

  FKelvoTestEngine Engine{"", ATestSequenceGameMode::StaticClass()};
  UKelvoAnimation* Animation = nullptr;
  APawn* Pawn = nullptr;
};

TEST_F(AnimationSequenceTest, StillHoldsTheFirstValuesOverOneFrame) {
  Animation->CreateKeyframe(Twelve(1), false, false);
  ULevelSequence* Sequence = Animation->GenerateLevelSequence("Still", false);
  ASSERT_NE(Sequence, nullptr);
  EXPECT_EQ(Sequence->GetOuter(), Engine.GetWorld());
  UMovieScene* MovieScene = Sequence->GetMovieScene();
  ASSERT_NE(MovieScene, nullptr);

  ASSERT_EQ(MovieScene->GetPossessableCount(), 1);
  const FMovieScenePossessable& Possessable = MovieScene->GetPossessables().front();
  EXPECT_EQ(Possessable.GetName(), Pawn->GetName());
  EXPECT_EQ(Possessable.GetPossessedObjectClass(), APawn::StaticClass());
  EXPECT_EQ(Sequence->LocateBoundObject(Possessable.GetGuid()), Pawn);

  // A display frame is 24000 / 30 = 800 ticks, so thirty of them make the half-open range from 0
  // to 24000, one second.
  const TRange<FFrameNumber> FirstThirtyFrames(0, 30 * TicksPerDisplayFrame);
  const TMap<FString, UMovieSceneFloatTrack*> Tracks = TracksByPath(*MovieScene, Possessable.GetGuid());
  ASSERT_EQ(Tracks.Num(), 12u);
  // Listed in curve order, since entry i is matched with the value 1 + i. The curves TargetX,
  // TargetY and TargetZ appear as the parts of Location.
  const char* const Paths[] = {"Yaw",      "Pitch",       "Location.X", "Location.Y",   "Location.Z", "FocalLength",
                               "Distance", "FocusOffset", "Aperture",   "SubjectPitch", "SubjectYaw", "SubjectRoll"};
  for (int Curve = 0; Curve < NumCameraCurves; ++Curve) {
    const FString Path = FString("CurrentCameraSettings.") + Paths[Curve];
    SCOPED_TRACE(Path);
    UMovieSceneFloatTrack* Track = Tracks.FindRef(Path);
    ASSERT_NE(Track, nullptr);
    EXPECT_EQ(Track->GetPropertyName(), FName(Paths[Curve]));
    UMovieSceneFloatSection* Section = OnlySection(Track);
    ASSERT_NE(Section, nullptr);
    EXPECT_EQ(Section->GetRange(), FirstThirtyFrames);
    const FMovieSceneFloatChannel& Channel = Section->GetChannel();
    ASSERT_EQ(Channel.GetNumKeys(), 1);
    EXPECT_EQ(Channel.GetTimes()[0], FFrameNumber(0));
    EXPECT_EQ(Channel.GetValues()[0].Value, 1.0f + static_cast<float>(Curve));
    // Constant although CreateKeyframe makes linear or cubic keys: a still holds one value over
    // the whole range.
    EXPECT_EQ(Channel.GetValues()[0].InterpMode, RCIM_Constant);
    EXPECT_EQ(Channel.GetValues()[0].TangentMode, RCTM_None);
  }

  // Only the eleventh frame is played, ticks 8000 to 8800. The sections and the camera cut reach
  // beyond it on both sides, so the values also hold before and after it.
  EXPECT_EQ(MovieScene->GetPlaybackRange(), TRange<FFrameNumber>(10 * TicksPerDisplayFrame, 11 * TicksPerDisplayFrame));
  UMovieSceneCameraCutTrack* Cuts = MovieScene->GetCameraCutTrack();
  ASSERT_NE(Cuts, nullptr);
  ASSERT_EQ(Cuts->GetAllSections().size(), 1u);
  auto* Cut = Cast<UMovieSceneCameraCutSection>(Cuts->GetAllSections().front());
  ASSERT_NE(Cut, nullptr);
  EXPECT_EQ(Cut->GetCameraBindingID().GetGuid(), Possessable.GetGuid());
  EXPECT_EQ(Cut->GetRange(), FirstThirtyFrames);
}

TEST_F(AnimationSequenceTest, MovieRangesFollowTheKeys) {
  FRichCurve& Yaw = Animation->GetCurve(ECameraCurve::CC_Yaw);
  Yaw.AddKey(0, 0);
  Yaw.AddKey(2, 90);
  Yaw.SetKeyInterpMode(Yaw.FindKey(2), RCIM_Cubic);
  FRichCurve& Distance = Animation->GetCurve(ECameraCurve::CC_Distance);
  // 0.0078125 s is 187.5 ticks: half a tick rounds up; 0.0009765625 s is 23.4375 ticks.
  Distance.AddKey(0.0078125f, 1600);
  // Added after a later key on purpose: the channel's times are expected in ascending order.
  Distance.AddKey(0.0009765625f, 1500);
  Distance.AddKey(4, 1200);
  // Keys added straight to the curves bypass CreateKeyframe, which would have updated the length,
  // so it is computed by hand before the sequence is made.
  Animation->ComputeLength();

  ULevelSequence* Sequence = Animation->GenerateLevelSequence("Movie", true);
  ASSERT_NE(Sequence, nullptr);
  UMovieScene* MovieScene = Sequence->GetMovieScene();
  const FGuid Binding = MovieScene->GetPossessables().front().GetGuid();
  const TMap<FString, UMovieSceneFloatTrack*> Tracks = TracksByPath(*MovieScene, Binding);
  ASSERT_EQ(Tracks.Num(), 2u) << "only keyed curves get tracks";

  UMovieSceneFloatSection* YawSection = OnlySection(Tracks.FindRef("CurrentCameraSettings.Yaw"));
  ASSERT_NE(YawSection, nullptr);
  // 2 s at 24000 ticks per second are 48000. The range is inclusive because a half-open one would
  // end just before the last key.
  EXPECT_EQ(YawSection->GetRange(), TRange<FFrameNumber>::Inclusive(0, 48000));
  EXPECT_EQ(YawSection->GetChannel().GetValues()[0].InterpMode, RCIM_Linear);
  EXPECT_EQ(YawSection->GetChannel().GetValues()[1].InterpMode, RCIM_Cubic);
  EXPECT_EQ(YawSection->GetChannel().GetValues()[1].TangentMode, RCTM_Auto);
  // The last key has no later neighbour to slope towards, so its automatic tangent is flat.
  EXPECT_EQ(YawSection->GetChannel().GetValues()[1].Tangent.ArriveTangent, 0.0f);

  UMovieSceneFloatSection* DistanceSection = OnlySection(Tracks.FindRef("CurrentCameraSettings.Distance"));
  ASSERT_NE(DistanceSection, nullptr);
  EXPECT_EQ(DistanceSection->GetChannel().GetTimes(), (std::vector<FFrameNumber>{23, 188, 96000}));
  // The section starts at its own first key, tick 23, not at 0, whereas the playback range and the
  // camera cut below span the whole animation.
  EXPECT_EQ(DistanceSection->GetRange(), TRange<FFrameNumber>::Inclusive(23, 96000));

  const TRange<FFrameNumber> All = TRange<FFrameNumber>::Inclusive(0, 96000);
  EXPECT_EQ(MovieScene->GetPlaybackRange(), All);
  auto* Cut = Cast<UMovieSceneCameraCutSection>(MovieScene->GetCameraCutTrack()->GetAllSections().front());
  ASSERT_NE(Cut, nullptr);
  EXPECT_EQ(Cut->GetRange(), All);
  EXPECT_EQ(Cut->GetCameraBindingID().GetGuid(), Binding);
}

TEST_F(AnimationSequenceTest, SequencesGetUniqueNamesFromTheBaseName) {
  Animation->CreateKeyframe({0}, false, false);
  ULevelSequence* First = Animation->GenerateLevelSequence("Job", true);
  ULevelSequence* Second = Animation->GenerateLevelSequence("Job", true);
  ASSERT_TRUE(First && Second);
  // The plain name leaves out the number that keeps equal names apart, so both read "Job" while
  // the full names differ.
  EXPECT_EQ(First->GetFName().GetPlainName(), "Job");
  EXPECT_EQ(Second->GetFName().GetPlainName(), "Job");
  EXPECT_NE(First->GetFName(), Second->GetFName());
}

TEST_F(AnimationSequenceTest, NoSequenceWithoutAWorldOrAPlayerPawn) {
  // Created without an outer, so there is no world to find, although the engine is running.
  UKelvoAnimation* Outside = NewObject<UKelvoAnimation>();
  Outside->CreateKeyframe({0}, false, false);
  EXPECT_EQ(Outside->GenerateLevelSequence("Seq", true), nullptr);

  // The world is still there; only the pawn to bind is gone, which alone must be enough to give
  // null.
  Engine.GetWorld()->DestroyActor(Pawn);
  EXPECT_EQ(Animation->GenerateLevelSequence("Seq", true), nullptr);
}

}  // namespace
