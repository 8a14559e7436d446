#include <cmath>
#include <limits>

#include "engine/core/Paths.h"
#include "session/RenderJob.h"
#include "session/Serializer.h"
#include "session/presets/CameraPreset.h"

namespace {

// The engine's integer conversion of a JSON number: in range, rounded half away from zero.
bool ToRoundedInt32(const FJsonValue& Value, std::int32_t& Out) {
  double Number = 0;
  if (!Value.TryGetNumber(Number) || !std::isfinite(Number)) return false;
  const double Rounded = std::round(Number);
  // Tested after rounding and before the cast, which is undefined for a double out of range:
  // 2147483647.4 rounds to 2147483647 and passes, 2147483647.5 rounds to 2147483648 and fails.
  if (Rounded < std::numeric_limits<std::int32_t>::min() || Rounded > std::numeric_limits<std::int32_t>::max())
    return false;
  Out = static_cast<std::int32_t>(Rounded);
  return true;
}

bool IsStill(const TOptional<ERenderJobTypeEnum>& Type) {
  return !Type.has_value() || *Type == ERenderJobTypeEnum::RT_STILL;
}

}  // namespace

bool FRenderJob::LoadFromSerializer(const USerializer* Serializer, UObject* Outer, bool bUnattendedRun) {
  if (!Serializer) return false;
  const FJsonObject& Object = *Serializer->GetCurrentObject();

  Serializer->ReadString("Name", Name);
  FString TypeText;
  if (Serializer->ReadString("Type", TypeText)) {
    if (kelvo::str::EqualsIgnoreCase(TypeText, "Still"))
      Type = ERenderJobTypeEnum::RT_STILL;
    else if (kelvo::str::EqualsIgnoreCase(TypeText, "Movie"))
      Type = ERenderJobTypeEnum::RT_MOVIE;
  }
  FString Output;
  if (Serializer->ReadString("OutputFile", Output)) {
    FPaths::NormalizeFilename(Output);
    OutputFile = std::move(Output);
  }
  if (const auto* Resolution = Serializer->ReadArray("Resolution"); Resolution && Resolution->size() >= 2) {
    std::int32_t Value = 0;
    if ((*Resolution)[0] && ToRoundedInt32(*(*Resolution)[0], Value)) ResX = Value;
    if ((*Resolution)[1] && ToRoundedInt32(*(*Resolution)[1], Value)) ResY = Value;
  }
  Object.TryGetBoolField("Enabled", bEnabled);
  Object.TryGetBoolField("PathTracer", bPathTracer);

  if (Type.has_value() && *Type == ERenderJobTypeEnum::RT_STILL) {
    const bool bHadPreset = Serializer->ReadString("CameraPresetToApply", CameraPresetToApply);
    const bool bCurrent = !bHadPreset || kelvo::str::EqualsIgnoreCase(*CameraPresetToApply, CurrentId);
    if (bCurrent && Outer && bUnattendedRun) {
      if (TSharedPtr<FJsonObject> CameraObject = Serializer->ReadObject("CurrentCameraPreset")) {
        UCameraPreset* Preset = NewObject<UCameraPreset>(Outer);
        Preset->bUserDefined = true;
        FSerializerScope Scope(*Serializer, CameraObject);
        Preset->Load(Serializer);
        TempCameraPreset = Preset;
      }
    }
    Serializer->ReadBool("AlphaMask", bAlphaMask);
    Object.TryGetBoolField("AutoFrame", bAutoFrame);
  } else {
    std::int32_t Rate = 0;
    if (Serializer->ReadInt("FrameRate", Rate)) FrameRate = Rate;
  }

  if (TSharedPtr<FJsonObject> SettingsObject = Serializer->ReadObject("Settings")) {
    FSerializerScope Scope(*Serializer, SettingsObject);
    Settings.LoadFromSerializer(Serializer, Outer);
  }
  return true;
}

void FRenderJob::WriteToSerializer(USerializer* Serializer, bool bWithHeader) const {
  if (!Serializer) return;
  const bool bStill = IsStill(Type);
  if (bWithHeader) {
    if (Name) Serializer->WriteString("Name", *Name);
    // An unset type differs from RT_MOVIE and so is written as "Still", in step with IsStill.
    Serializer->WriteString("Type", Type == ERenderJobTypeEnum::RT_MOVIE ? "Movie" : "Still");
    Serializer->WriteBool("Enabled", bEnabled);
  }
  if (OutputFile) Serializer->WriteString("OutputFile", *OutputFile);
  // Written through the getters, so a job with no resolution stores [1920, 1080] and has both
  // fields set once read back.
  Serializer->GetCurrentObject()->SetArrayField(
      "Resolution", {std::make_shared<FJsonValueNumber>(GetResX()), std::make_shared<FJsonValueNumber>(GetResY())});
  Serializer->WriteBool("PathTracer", bPathTracer);
  if (bStill) {
    Serializer->WriteBool("AutoFrame", bAutoFrame);
    if (bAlphaMask) Serializer->WriteBool("AlphaMask", *bAlphaMask);
  } else if (FrameRate) {
    Serializer->WriteInt("FrameRate", *FrameRate);
  }
  if (CameraPresetToApply) Serializer->WriteString("CameraPresetToApply", *CameraPresetToApply);
  // The scope lasts to the end of the function, so the job's own fields must be written before it.
  FSerializerScope Scope(*Serializer, FString("Settings"));
  Settings.WriteToSerializer(Serializer);
}
