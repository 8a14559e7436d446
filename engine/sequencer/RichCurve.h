#pragma once
// FRichCurve: a float curve of keys in seconds, each with its own
// interpolation and tangents. Keys are kept sorted by time; a key handle
// stays attached to its key when the key moves.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Map.h"
#include "engine/core/Types.h"
#include "engine/sequencer/CurveTypes.h"

struct FRichCurveKey {
  ERichCurveInterpMode InterpMode = RCIM_Linear;
  ERichCurveTangentMode TangentMode = RCTM_Auto;
  ERichCurveTangentWeightMode TangentWeightMode = RCTWM_WeightedNone;
  float Time = 0;
  float Value = 0;
  float ArriveTangent = 0;
  float ArriveTangentWeight = 0;
  float LeaveTangent = 0;
  float LeaveTangentWeight = 0;

  FRichCurveKey() = default;
  FRichCurveKey(float time, float value) : Time(time), Value(value) {}
  FRichCurveKey(float time, float value, float arriveTangent, float leaveTangent, ERichCurveInterpMode interpMode)
      : InterpMode(interpMode), Time(time), Value(value), ArriveTangent(arriveTangent), LeaveTangent(leaveTangent) {}

  friend bool operator==(const FRichCurveKey&, const FRichCurveKey&) = default;
};

// Names one key of one curve. Handles are only meaningful for the curve (or
// copies of the curve) that made them.
class FKeyHandle {
 public:
  FKeyHandle() = default;
  static FKeyHandle Invalid() { return FKeyHandle(); }
  bool IsValid() const noexcept { return Id != 0; }
  std::uint64_t GetId() const noexcept { return Id; }
  friend bool operator==(const FKeyHandle&, const FKeyHandle&) = default;

 private:
  friend class FRichCurve;
  explicit FKeyHandle(std::uint64_t id) : Id(id) {}
  std::uint64_t Id = 0;
};

template <>
struct std::hash<FKeyHandle> {
  std::size_t operator()(const FKeyHandle& h) const noexcept { return std::hash<std::uint64_t>()(h.GetId()); }
};

class FRichCurve {
 public:
  // Key time tolerance the engine uses when none is given.
  static constexpr float DefaultKeyTimeTolerance = 1.e-4f;

  // Adds a key after any keys already at `time` and recomputes automatic
  // tangents. With bUnwindRotation the value is moved by whole turns to lie
  // within 180 of the previous key's. `keyHandle` is used when it is valid and
  // not yet in use. A time that is not finite adds nothing (invalid handle).
  FKeyHandle AddKey(float time, float value, bool bUnwindRotation = false, FKeyHandle keyHandle = FKeyHandle());
  // Sets the value of the key within `keyTimeTolerance` of `time`, or adds one.
  FKeyHandle UpdateOrAddKey(float time, float value, bool bUnwindRotation = false,
                            float keyTimeTolerance = DefaultKeyTimeTolerance);
  // The first key within `keyTimeTolerance` of `time`; invalid when none.
  FKeyHandle FindKey(float time, float keyTimeTolerance = DefaultKeyTimeTolerance) const;
  void DeleteKey(FKeyHandle keyHandle);

  bool IsKeyHandleValid(FKeyHandle keyHandle) const { return IndexOf(keyHandle) != NoIndex; }
  // The key of a handle; a default key for an unknown handle.
  const FRichCurveKey& GetKey(FKeyHandle keyHandle) const;
  // Handles in key order.
  const std::vector<FKeyHandle>& GetKeyHandles() const noexcept { return Handles; }
  const std::vector<FRichCurveKey>& GetConstRefOfKeys() const noexcept { return Keys; }
  int32 GetNumKeys() const noexcept { return static_cast<int32>(Keys.size()); }
  // Whether the curve has keys or a default value.
  bool HasAnyData() const noexcept { return !Keys.empty() || DefaultValue.has_value(); }
  // A default key when the curve has none.
  const FRichCurveKey& GetFirstKey() const;
  const FRichCurveKey& GetLastKey() const;
  // Times of the first and last keys; both 0 without keys.
  void GetTimeRange(float& outMinTime, float& outMaxTime) const;

  // Moves a key and keeps the keys sorted; a key already at `newTime` stays
  // where it is, so two keys may share a time. Non-finite times are ignored.
  void SetKeyTime(FKeyHandle keyHandle, float newTime);
  void SetKeyValue(FKeyHandle keyHandle, float newValue, bool bAutoSetTangents = true);
  // Each setter recomputes automatic tangents afterwards.
  void SetKeyInterpMode(FKeyHandle keyHandle, ERichCurveInterpMode newInterpMode);
  void SetKeyTangentMode(FKeyHandle keyHandle, ERichCurveTangentMode newTangentMode);
  void SetKeyTangentWeightMode(FKeyHandle keyHandle, ERichCurveTangentWeightMode newTangentWeightMode);

  // Replaces every key (stably sorted by time, keys with non-finite times
  // dropped), gives them new handles and recomputes automatic tangents.
  void SetKeys(const std::vector<FRichCurveKey>& newKeys);
  // Removes every key; the default value stays.
  void Reset();
  void AutoSetTangents(float tension = 0.0f);

  // Value at `time` in seconds: outside the keys per the extrapolation, between
  // keys by the leaving key's interpolation. Without keys: the curve's default
  // value when it has one, else `inDefaultValue`.
  float Eval(float time, float inDefaultValue = 0.0f) const;

  TOptional<float> GetDefaultValue() const noexcept { return DefaultValue; }
  void SetDefaultValue(float value) noexcept { DefaultValue = value; }
  void ClearDefaultValue() noexcept { DefaultValue.reset(); }

  ERichCurveExtrapolation PreInfinityExtrap = RCCE_Constant;
  ERichCurveExtrapolation PostInfinityExtrap = RCCE_Constant;

 private:
  static constexpr std::size_t NoIndex = static_cast<std::size_t>(-1);

  std::size_t IndexOf(FKeyHandle keyHandle) const noexcept;
  // Index after every key at or before `time`.
  std::size_t InsertionIndex(float time) const noexcept;
  FKeyHandle NewHandle(FKeyHandle wanted);

  // Parallel arrays: Handles[i] names Keys[i]. Curves hold tens of keys, so
  // a linear handle search is cheaper than keeping an index map in step.
  std::vector<FRichCurveKey> Keys;
  std::vector<FKeyHandle> Handles;
  std::uint64_t NextHandleId = 1;
  TOptional<float> DefaultValue;
};
