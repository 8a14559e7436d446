// The JSON form of an animation: its flags, then per keyed curve an array of
// keys, each an array of numbers.

#include <memory>

#include "session/Serializer.h"
#include "session/presets/KelvoAnimation.h"

namespace {

using FJsonArray = std::vector<TSharedPtr<FJsonValue>>;

TSharedPtr<FJsonValue> Number(double Value) { return std::make_shared<FJsonValueNumber>(Value); }

// [time, value] for automatic tangents; otherwise the modes too, and the
// tangent data the modes make meaningful.
TSharedPtr<FJsonValue> KeyToJson(const FRichCurveKey& Key) {
  FJsonArray Fields{Number(Key.Time), Number(Key.Value)};
  if (Key.TangentMode != RCTM_Auto) {
    Fields.push_back(Number(Key.TangentMode));
    Fields.push_back(Number(Key.InterpMode));
    Fields.push_back(Number(Key.TangentWeightMode));
    if (Key.InterpMode == RCIM_Cubic) {
      Fields.push_back(Number(Key.ArriveTangent));
      Fields.push_back(Number(Key.LeaveTangent));
    }
    if (Key.TangentWeightMode == RCTWM_WeightedArrive || Key.TangentWeightMode == RCTWM_WeightedBoth)
      Fields.push_back(Number(Key.ArriveTangentWeight));
    if (Key.TangentWeightMode == RCTWM_WeightedLeave || Key.TangentWeightMode == RCTWM_WeightedBoth)
      Fields.push_back(Number(Key.LeaveTangentWeight));
  }
  return std::make_shared<FJsonValueArray>(std::move(Fields));
}

bool IsNumber(const TSharedPtr<FJsonValue>& Value) { return Value && Value->Type == EJson::Number; }

// Time and value of a stored key; false for anything but an array that starts
// with two numbers.
bool ReadKey(const TSharedPtr<FJsonValue>& Element, float& Time, float& Value) {
  const FJsonArray* Fields = nullptr;
  if (!Element || !Element->TryGetArray(Fields) || Fields->size() < 2) return false;
  if (!IsNumber((*Fields)[0]) || !IsNumber((*Fields)[1])) return false;
  return (*Fields)[0]->TryGetNumber(Time) && (*Fields)[1]->TryGetNumber(Value);
}

}  // namespace

void UKelvoAnimation::Save(USerializer* Serializer) {
  if (!Serializer) return;
  Serializer->WriteString("Name", Name);
  Serializer->WriteBool("Loop", bLoop);
  Serializer->WriteBool("Linear", bLinear);
  Serializer->WriteBool("SmartOrigin", bSmartOrigin);
  Serializer->WriteBool("AutoFocus", bAutoFocus);
  for (int32 Index = 0; Index < NumCameraCurves; ++Index) {
    const FRichCurve& Curve = Curves[static_cast<std::size_t>(Index)];
    if (Curve.GetNumKeys() == 0) continue;
    FJsonArray Keys;
    Keys.reserve(static_cast<std::size_t>(Curve.GetNumKeys()));
    for (const FRichCurveKey& Key : Curve.GetConstRefOfKeys()) Keys.push_back(KeyToJson(Key));
    Serializer->GetCurrentObject()->SetArrayField(GetCameraCurveName(Index), std::move(Keys));
  }
}

void UKelvoAnimation::Load(const USerializer* Serializer) {
  if (!Serializer) return;
  Serializer->ReadLocalizedString("Name", Name);
  Serializer->ReadBool("Loop", bLoop);
  Serializer->ReadBool("Linear", bLinear);
  Serializer->ReadBool("SmartOrigin", bSmartOrigin);
  Serializer->ReadBool("AutoFocus", bAutoFocus);
  for (int32 Index = 0; Index < NumCameraCurves; ++Index) {
    const FJsonArray* Stored = Serializer->ReadArray(GetCameraCurveName(Index));
    if (!Stored) continue;
    std::vector<FRichCurveKey> Keys;
    Keys.reserve(Stored->size());
    for (const TSharedPtr<FJsonValue>& Element : *Stored) {
      float Time = 0;
      float Value = 0;
      if (ReadKey(Element, Time, Value)) Keys.emplace_back(Time, Value, 0.0f, 0.0f, KeyInterpMode());
    }
    // Sorted by time here; tangents recomputed.
    Curves[static_cast<std::size_t>(Index)].SetKeys(Keys);
  }
  ComputeLength();
}
