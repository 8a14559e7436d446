/*
 * Edits and evaluates a float curve whose keys callers address by handle. Keys and Handles are
 * parallel arrays sorted by time, so a key's index may change while its handle does not. Each edit
 * looks up the index, changes both arrays alike and, as a rule, recomputes automatic tangents,
 * because one key's change can alter its neighbours' slopes. Evaluation and tangents are left to
 * the shared curve math, which reads keys through ToPoint.
 */
#include "engine/sequencer/RichCurve.h"

#include <algorithm>
#include <cmath>

#include "engine/sequencer/CurveMath.h"

namespace {

using kelvo::sequencer::detail::FCurvePoint;

// Stands in where there is no key to return. Being static, it can be handed out by reference.
const FRichCurveKey& DefaultKey() {
  static const FRichCurveKey key;
  return key;
}

FCurvePoint ToPoint(const FRichCurveKey& key) {
  return {key.Time, key.Value, key.ArriveTangent, key.LeaveTangent, key.InterpMode, key.TangentMode};
}

// `value` moved by whole turns to lie within half a turn of `previous`.
float UnwindRotation(float previous, float value) {
  // From 350 to 10 the difference is -340, whose remainder is 20, so the result is 370: a turn of
  // 20 degrees onward instead of 340 back.
  const double delta = std::remainder(double(value) - double(previous), 360.0);
  // An infinite or NaN input has no finite remainder, and the value is then kept as given.
  return std::isfinite(delta) ? static_cast<float>(previous + delta) : value;
}

}  // namespace

std::size_t FRichCurve::IndexOf(FKeyHandle keyHandle) const noexcept {
  if (!keyHandle.IsValid()) return NoIndex;
  const auto it = std::find(Handles.begin(), Handles.end(), keyHandle);
  return it == Handles.end() ? NoIndex : static_cast<std::size_t>(it - Handles.begin());
}

// The index after any keys at the same time, so equal times stay in order of insertion.
std::size_t FRichCurve::InsertionIndex(float time) const noexcept {
  const auto it =
      std::upper_bound(Keys.begin(), Keys.end(), time, [](float t, const FRichCurveKey& key) { return t < key.Time; });
  return static_cast<std::size_t>(it - Keys.begin());
}

// Grants the wanted handle only if it is valid and not in use, otherwise a fresh one. Callers must
// therefore go by the handle returned.
FKeyHandle FRichCurve::NewHandle(FKeyHandle wanted) {
  // Every id in use is below NextHandleId, so the next one is always free.
  if (wanted.IsValid() && IndexOf(wanted) == NoIndex) {
    // Moves the counter past the granted id: with the counter at 3, granting 7 makes the next
    // fresh id 8.
    NextHandleId = std::max(NextHandleId, wanted.Id + 1);
    return wanted;
  }
  return FKeyHandle(NextHandleId++);
}

FKeyHandle FRichCurve::AddKey(float time, float value, bool bUnwindRotation, FKeyHandle keyHandle) {
  // A NaN time would break the ordering that the binary searches depend on; infinities are refused
  // too.
  if (!std::isfinite(time)) return FKeyHandle::Invalid();
  const std::size_t at = InsertionIndex(time);
  // Only the new value is unwound, against the key before it. The first key has none, and later
  // keys are not adjusted.
  if (bUnwindRotation && at > 0) value = UnwindRotation(Keys[at - 1].Value, value);
  const FKeyHandle handle = NewHandle(keyHandle);
  Keys.insert(Keys.begin() + static_cast<std::ptrdiff_t>(at), FRichCurveKey(time, value));
  Handles.insert(Handles.begin() + static_cast<std::ptrdiff_t>(at), handle);
  AutoSetTangents();
  return handle;
}

FKeyHandle FRichCurve::UpdateOrAddKey(float time, float value, bool bUnwindRotation, float keyTimeTolerance) {
  if (const FKeyHandle found = FindKey(time, keyTimeTolerance); found.IsValid()) {
    // An existing key takes the value as given; bUnwindRotation matters only when a key is added.
    SetKeyValue(found, value);
    return found;
  }
  return AddKey(time, value, bUnwindRotation);
}

FKeyHandle FRichCurve::FindKey(float time, float keyTimeTolerance) const {
  // NaN makes every comparison below false, so without this test the first key would pass as a
  // match.
  if (std::isnan(time) || std::isnan(keyTimeTolerance)) return FKeyHandle::Invalid();
  const float low = time - keyTimeTolerance;
  // Finds the earliest key in the window, not the nearest: with keys at 1.0 and 1.05, time 1.04
  // and tolerance 0.1 give the key at 1.0.
  const auto it =
      std::lower_bound(Keys.begin(), Keys.end(), low, [](const FRichCurveKey& key, float t) { return key.Time < t; });
  if (it == Keys.end() || std::fabs(it->Time - time) > keyTimeTolerance) return FKeyHandle::Invalid();
  return Handles[static_cast<std::size_t>(it - Keys.begin())];
}

void FRichCurve::DeleteKey(FKeyHandle keyHandle) {
  const std::size_t at = IndexOf(keyHandle);
  if (at == NoIndex) return;
  Keys.erase(Keys.begin() + static_cast<std::ptrdiff_t>(at));
  Handles.erase(Handles.begin() + static_cast<std::ptrdiff_t>(at));
  AutoSetTangents();
}

// An unknown handle gives the shared default key, so the result alone does not show whether the
// key exists.
const FRichCurveKey& FRichCurve::GetKey(FKeyHandle keyHandle) const {
  const std::size_t at = IndexOf(keyHandle);
  return at == NoIndex ? DefaultKey() : Keys[at];
}

const FRichCurveKey& FRichCurve::GetFirstKey() const { return Keys.empty() ? DefaultKey() : Keys.front(); }

const FRichCurveKey& FRichCurve::GetLastKey() const { return Keys.empty() ? DefaultKey() : Keys.back(); }

void FRichCurve::GetTimeRange(float& outMinTime, float& outMaxTime) const {
  outMinTime = Keys.empty() ? 0.0f : Keys.front().Time;
  outMaxTime = Keys.empty() ? 0.0f : Keys.back().Time;
}

void FRichCurve::SetKeyTime(FKeyHandle keyHandle, float newTime) {
  const std::size_t at = IndexOf(keyHandle);
  if (at == NoIndex || !std::isfinite(newTime)) return;
  // A copy, because the erase below destroys the original.
  FRichCurveKey key = Keys[at];
  key.Time = newTime;
  Keys.erase(Keys.begin() + static_cast<std::ptrdiff_t>(at));
  Handles.erase(Handles.begin() + static_cast<std::ptrdiff_t>(at));
  // Searched after the erase so that the key's old place does not count. Moving the key at 1 to 2
  // among 1, 2, 3 searches {2, 3} and inserts at 1, behind the key already at 2.
  const std::size_t to = InsertionIndex(newTime);
  Keys.insert(Keys.begin() + static_cast<std::ptrdiff_t>(to), key);
  Handles.insert(Handles.begin() + static_cast<std::ptrdiff_t>(to), keyHandle);
  AutoSetTangents();
}

void FRichCurve::SetKeyValue(FKeyHandle keyHandle, float newValue, bool bAutoSetTangents) {
  const std::size_t at = IndexOf(keyHandle);
  if (at == NoIndex) return;
  Keys[at].Value = newValue;
  // A caller changing many values can pass false and let the last call recompute the tangents
  // once.
  if (bAutoSetTangents) AutoSetTangents();
}

void FRichCurve::SetKeyInterpMode(FKeyHandle keyHandle, ERichCurveInterpMode newInterpMode) {
  const std::size_t at = IndexOf(keyHandle);
  if (at == NoIndex) return;
  Keys[at].InterpMode = newInterpMode;
  AutoSetTangents();
}

void FRichCurve::SetKeyTangentMode(FKeyHandle keyHandle, ERichCurveTangentMode newTangentMode) {
  const std::size_t at = IndexOf(keyHandle);
  if (at == NoIndex) return;
  Keys[at].TangentMode = newTangentMode;
  AutoSetTangents();
}

void FRichCurve::SetKeyTangentWeightMode(FKeyHandle keyHandle, ERichCurveTangentWeightMode newTangentWeightMode) {
  const std::size_t at = IndexOf(keyHandle);
  if (at == NoIndex) return;
  Keys[at].TangentWeightMode = newTangentWeightMode;
  AutoSetTangents();
}

// Replaces all keys; earlier handles no longer find anything. Keys with a time that is not finite
// are dropped.
void FRichCurve::SetKeys(const std::vector<FRichCurveKey>& newKeys) {
  Reset();
  for (const FRichCurveKey& key : newKeys)
    if (std::isfinite(key.Time)) Keys.push_back(key);
  // Stable, so keys at the same time keep the order they were given in.
  std::stable_sort(Keys.begin(), Keys.end(),
                   [](const FRichCurveKey& a, const FRichCurveKey& b) { return a.Time < b.Time; });
  Handles.reserve(Keys.size());
  // Handles are made after sorting, which keeps them parallel to Keys.
  for (std::size_t i = 0; i < Keys.size(); ++i) Handles.push_back(NewHandle(FKeyHandle()));
  AutoSetTangents();
}

// NextHandleId is left alone, so fresh handles do not repeat ids from before the reset. The
// default value and extrapolation stay as well.
void FRichCurve::Reset() {
  Keys.clear();
  Handles.clear();
}

void FRichCurve::AutoSetTangents(float tension) {
  kelvo::sequencer::detail::AutoSetTangents(
      Keys.size(), [this](std::size_t i) { return ToPoint(Keys[i]); },
      [this](std::size_t i, float tangent) {
        // Both sides get the same slope, so the curve passes through the key without a kink.
        Keys[i].ArriveTangent = tangent;
        Keys[i].LeaveTangent = tangent;
      },
      tension, PreInfinityExtrap, PostInfinityExtrap);
}

float FRichCurve::Eval(float time, float inDefaultValue) const {
  // The curve's own default takes precedence over the caller's, and neither is used once there is
  // a key.
  if (Keys.empty()) return DefaultValue.value_or(inDefaultValue);
  return kelvo::sequencer::detail::EvalKeys(
      Keys.size(), [this](std::size_t i) { return ToPoint(Keys[i]); }, time, PreInfinityExtrap, PostInfinityExtrap);
}
