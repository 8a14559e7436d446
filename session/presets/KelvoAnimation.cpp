/*
 * Keeps one keyframed curve per camera parameter and a clock that reads them. Content advances the
 * clock with AdvanceTime and then samples the curves with GetValues; the key editing methods write
 * all given values at one time, so the curves stay keyed together. Edits that can move the last
 * key end in ComputeLength, because Length is what playback wraps or stops at. The bLinear flag
 * governs the interpolation of new keys, and SetLinear rewrites existing ones to match.
 */
#include "session/presets/KelvoAnimation.h"

#include <algorithm>

KELVO_IMPLEMENT_CLASS(UKelvoAnimation, "KelvoAnimation", "/Script/KELVO")

namespace {

// Bounds for the key searches; any key time lies between them.
constexpr float SearchSentinel = 3.4e38f;

}  // namespace

void UKelvoAnimation::RegisterFunctions(UClass& Class) {
  Class.AddMemberFunction("AdvanceTime", &UKelvoAnimation::AdvanceTime);
  Class.AddMemberFunction("CreateKeyframe", &UKelvoAnimation::CreateKeyframe);
  Class.AddMemberFunction("DeleteKeyframe", &UKelvoAnimation::DeleteKeyframe);
  Class.AddMemberFunction("GenerateLevelSequence", &UKelvoAnimation::GenerateLevelSequence);
  Class.AddMemberFunction("GetCurrentTime", &UKelvoAnimation::GetCurrentTime);
  Class.AddMemberFunction("GetLength", &UKelvoAnimation::GetLength);
  Class.AddMemberFunction("GetValues", &UKelvoAnimation::GetValues);
  Class.AddMemberFunction("IsAutoFocus", &UKelvoAnimation::IsAutoFocus);
  Class.AddMemberFunction("IsLinear", &UKelvoAnimation::IsLinear);
  Class.AddMemberFunction("IsPlaying", &UKelvoAnimation::IsPlaying);
  Class.AddMemberFunction("IsSmartOrigin", &UKelvoAnimation::IsSmartOrigin);
  Class.AddMemberFunction("JumpToNextKey", &UKelvoAnimation::JumpToNextKey);
  Class.AddMemberFunction("JumpToPrevKey", &UKelvoAnimation::JumpToPrevKey);
  Class.AddMemberFunction("MoveKeyframe", &UKelvoAnimation::MoveKeyframe);
  Class.AddMemberFunction("SetAutoFocus", &UKelvoAnimation::SetAutoFocus);
  Class.AddMemberFunction("SetCurrentTime", &UKelvoAnimation::SetCurrentTime);
  Class.AddMemberFunction("SetLinear", &UKelvoAnimation::SetLinear);
  Class.AddMemberFunction("SetPlaying", &UKelvoAnimation::SetPlaying);
  Class.AddMemberFunction("SetSmartOrigin", &UKelvoAnimation::SetSmartOrigin);
  Class.AddMemberFunction("UpdateKeyFrame", &UKelvoAnimation::UpdateKeyFrame);
}

// ---- playback ----

void UKelvoAnimation::ComputeLength() {
  // The old value is kept so that listeners hear only real changes. With no keys at all the length
  // falls to 0.
  const float OldLength = Length;
  Length = 0;
  for (const FRichCurve& Curve : Curves)
    if (Curve.GetNumKeys() > 0) Length = std::max(Length, Curve.GetLastKey().Time);
  if (Length != OldLength) OnLengthChanged.Broadcast(Length);
}

// Clamped at zero but not at Length, so a key can be created past the current end.
void UKelvoAnimation::SetCurrentTime(float Time) {
  if (Time != CurrentTime) CurrentTime = std::max(Time, 0.0f);
}

void UKelvoAnimation::SetPlaying(bool bNewPlaying) {
  if (bNewPlaying == bPlaying) return;
  // Starting and stopping both rewind.
  SetCurrentTime(0);
  // Set after the rewind and before the broadcast, so listeners already see time 0 and the new
  // state.
  bPlaying = bNewPlaying;
  OnPlayingChanged.Broadcast(bPlaying);
}

void UKelvoAnimation::AdvanceTime(float DeltaTime) {
  if (!bPlaying) return;
  // With Length 4, looping from 3.9 by 0.2 gives 4.1 and wraps to about 0.1.
  float NewTime = CurrentTime + DeltaTime;
  if (NewTime >= Length) {
    if (bLoop) {
      // One wrap per call; an empty loop has nowhere to go but its start.
      NewTime = Length > 0 ? NewTime - Length : 0.0f;
    } else {
      // SetPlaying rewinds to 0, so the end time is applied after it; the clock then rests on the
      // last key instead of the first.
      SetPlaying(false);
      NewTime = Length;
    }
  }
  SetCurrentTime(NewTime);
}

// Takes the smallest key time strictly after the clock, over all curves. With keys at 0, 2 and 5,
// time 2 jumps to 5, and time 5 stays put.
void UKelvoAnimation::JumpToNextKey() {
  float Next = SearchSentinel;
  for (const FRichCurve& Curve : Curves)
    for (const FRichCurveKey& Key : Curve.GetConstRefOfKeys())
      if (Key.Time > CurrentTime) Next = std::min(Next, Key.Time);
  if (Next < SearchSentinel) SetCurrentTime(Next);
}

// Mirror of JumpToNextKey: the largest key time strictly before the clock, so with keys at 0, 2
// and 5, time 2.5 jumps to 2.
void UKelvoAnimation::JumpToPrevKey() {
  float Previous = -SearchSentinel;
  for (const FRichCurve& Curve : Curves)
    for (const FRichCurveKey& Key : Curve.GetConstRefOfKeys())
      if (Key.Time < CurrentTime) Previous = std::max(Previous, Key.Time);
  if (Previous > -SearchSentinel) SetCurrentTime(Previous);
}

std::vector<float> UKelvoAnimation::GetValues() const {
  // Yaw is the first curve any non-empty edit touches, so it stands for the whole set here. Other
  // curves without keys yield the default 0.
  if (GetCurve(ECameraCurve::CC_Yaw).GetNumKeys() == 0) return {};
  std::vector<float> Values;
  Values.reserve(Curves.size());
  for (const FRichCurve& Curve : Curves) Values.push_back(Curve.Eval(CurrentTime, 0.0f));
  return Values;
}

// ---- keys ----

void UKelvoAnimation::CreateKeyframe(const std::vector<float>& Values, bool bUseSmartOrigin, bool bUseAutoFocus) {
  // Limits the loop to the shorter of the two, so neither array is read past its end.
  const std::size_t Count = std::min(Values.size(), Curves.size());
  for (std::size_t Index = 0; Index < Count; ++Index) {
    FRichCurve& Curve = Curves[Index];
    const FKeyHandle Key = Curve.UpdateOrAddKey(CurrentTime, Values[Index], false, KeyTimeTolerance);
    if (!bLinear) Curve.SetKeyInterpMode(Key, RCIM_Cubic);
  }
  bSmartOrigin = bUseSmartOrigin;
  bAutoFocus = bUseAutoFocus;
  OnKeyframesChanged.Broadcast();
  // A key placed beyond the old end lengthens the animation: Length 4 and clock 6 give Length 6.
  ComputeLength();
}

void UKelvoAnimation::UpdateKeyFrame(bool bStartFrame, const std::vector<float>& Values, bool bUseSmartOrigin,
                                     bool bUseAutoFocus) {
  // Both possible times lie within the present length, so no ComputeLength is needed afterwards.
  const float Time = bStartFrame ? 0.0f : Length;
  const std::size_t Count = std::min(Values.size(), Curves.size());
  for (std::size_t Index = 0; Index < Count; ++Index) {
    FRichCurve& Curve = Curves[Index];
    const FKeyHandle Key = Curve.UpdateOrAddKey(Time, Values[Index], false, KeyTimeTolerance);
    Curve.SetKeyInterpMode(Key, KeyInterpMode());
    Curve.SetKeyTangentMode(Key, RCTM_Auto);
  }
  bSmartOrigin = bUseSmartOrigin;
  bAutoFocus = bUseAutoFocus;
  OnKeyframesChanged.Broadcast();
}

void UKelvoAnimation::DeleteKeyframe() {
  // Each curve is searched on its own; one without a key within the tolerance of the clock is left
  // alone.
  for (FRichCurve& Curve : Curves)
    if (const FKeyHandle Key = Curve.FindKey(CurrentTime, KeyTimeTolerance); Key.IsValid()) Curve.DeleteKey(Key);
  OnKeyframesChanged.Broadcast();
  ComputeLength();
}

void UKelvoAnimation::MoveKeyframe(float OldTime, float NewTime) {
  for (FRichCurve& Curve : Curves)
    if (const FKeyHandle Key = Curve.FindKey(OldTime, KeyTimeTolerance); Key.IsValid()) Curve.SetKeyTime(Key, NewTime);
  OnKeyframesChanged.Broadcast();
  ComputeLength();
}

void UKelvoAnimation::SetLinear(bool bLinearNew) {
  if (bLinearNew == bLinear) return;
  // Must change before the loop, because KeyInterpMode reads it.
  bLinear = bLinearNew;
  for (FRichCurve& Curve : Curves) {
    // Copied: the handles stay valid while their keys change.
    const std::vector<FKeyHandle> Keys = Curve.GetKeyHandles();
    for (const FKeyHandle& Key : Keys) {
      Curve.SetKeyInterpMode(Key, KeyInterpMode());
      Curve.SetKeyTangentMode(Key, RCTM_Auto);
      Curve.SetKeyTangentWeightMode(Key, RCTWM_WeightedNone);
    }
    // Tangents are recomputed once per curve, after all its keys have their new modes.
    Curve.AutoSetTangents(0.0f);
  }
}
