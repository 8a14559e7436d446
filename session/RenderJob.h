#pragma once
// FRenderJob: one render request, still or movie. The hub keeps the
// interactive jobs and the batch lists; the render-job list turns them into
// render-queue jobs.

#include <cstdint>
#include <string_view>

#include "engine/core/Map.h"
#include "engine/core/Name.h"
#include "engine/core/String.h"
#include "session/KelvoSettings.h"

class UCameraPreset;
class UObject;
class USerializer;

enum class ERenderJobTypeEnum : std::uint8_t { RT_STILL = 0, RT_MOVIE = 1 };

// "ERenderJobTypeEnum::RT_STILL" and so on; empty for a value outside the enum.
FString GetRenderJobTypeFullName(ERenderJobTypeEnum type);

struct FRenderJob {
  // Stands for "whatever is current when the job runs" (compared ignoring case).
  static constexpr std::string_view CurrentId = "CURRENT";

  TOptional<FString> Name;
  TOptional<ERenderJobTypeEnum> Type = ERenderJobTypeEnum::RT_STILL;
  // A job without an output file is not rendered.
  TOptional<FString> OutputFile;
  TOptional<std::int32_t> ResX;
  TOptional<std::int32_t> ResY;
  TOptional<bool> bAlphaMask;
  TOptional<std::int32_t> FrameRate;
  TOptional<FString> CameraPresetToApply;
  // Its scene, HDR, light rig, animation and model choose those of the render.
  FKelvoSettings Settings;
  // Whether the job's panel is open in the job list; never saved.
  bool bExpanded = false;
  bool bEnabled = true;
  bool bPathTracer = false;
  bool bAutoFrame = false;
  // Built from a job file's camera state in automated runs; shared, not
  // owned, by copies of the job.
  UCameraPreset* TempCameraPreset = nullptr;

  // The values the job stands for when a field is unset.
  FString GetName() const;
  ERenderJobTypeEnum GetType() const;
  FString GetOutputFile() const;
  std::int32_t GetResX() const;
  std::int32_t GetResY() const;
  bool GetAlphaMask() const;
  std::int32_t GetFrameRate() const;
  FString GetCameraPresetToApply() const;
  FName GetSceneId() const;
  FString GetLightRigId() const;
  FString GetAnimationId() const;

  // JSON form, on the serializer's current object. Reading merges: a missing
  // key leaves the field as it is. False only for a null serializer. Outer
  // (may be null) owns the objects the reader makes. Only a job read for an
  // unattended run takes a still's camera from the job's "CurrentCameraPreset",
  // and only with an outer to own it.
  bool LoadFromSerializer(const USerializer* Serializer, UObject* Outer, bool bUnattendedRun = false);
  // With the header the job carries "Name", "Type" and "Enabled".
  void WriteToSerializer(USerializer* Serializer, bool bWithHeader) const;
};
