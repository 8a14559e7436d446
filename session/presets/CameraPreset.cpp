/*
 * Writes a camera state to a serializer and reads it back, pairing each value with its curve's
 * name, so position in Values decides the key.
 */
#include "session/presets/CameraPreset.h"

#include <algorithm>

#include "session/Serializer.h"
#include "session/presets/CameraCurve.h"

KELVO_IMPLEMENT_CLASS(UCameraPreset, "CameraPreset", "/Script/KELVO")

void UCameraPreset::Save(USerializer* Serializer) {
  if (!Serializer) return;
  Serializer->WriteString("Name", Name);
  Serializer->WriteBool("SmartOrigin", bSmartOrigin);
  Serializer->WriteBool("AutoFocus", bAutoFocus);
  // A short array writes only its leading curves: five values end at TargetZ.
  const int32 Count = std::min(static_cast<int32>(Values.size()), NumCameraCurves);
  for (int32 Curve = 0; Curve < Count; ++Curve)
    Serializer->WriteFloat(GetCameraCurveName(Curve), Values[static_cast<std::size_t>(Curve)]);
}

void UCameraPreset::Load(const USerializer* Serializer) {
  if (!Serializer) return;
  Serializer->ReadLocalizedString("Name", Name);
  Serializer->ReadBool("SmartOrigin", bSmartOrigin);
  Serializer->ReadBool("AutoFocus", bAutoFocus);
  // Sized before reading so that each curve has an entry to read into; existing entries keep their
  // values.
  Values.resize(NumCameraCurves, 0.0f);
  for (int32 Curve = 0; Curve < NumCameraCurves; ++Curve)
    Serializer->ReadFloat(GetCameraCurveName(Curve), Values[static_cast<std::size_t>(Curve)]);
}
