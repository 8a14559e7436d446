/*
 * Gives content access to a render job through static functions that work on the job passed in, so
 * the library holds no data of its own. Reads use the job's getters where a field may be unset and
 * the bare member for plain flags, while writes go straight to the members. Five setters that
 * clamp or test for a keyword are defined out of line, and RegisterFunctions makes the set
 * callable by name.
 */
#pragma once
// URenderJobFunctionLibrary: the content's way to read and change the
// optional fields of a render job. Getters answer the job's default for an
// unset field; the id setters clear a field when given the keyword that
// stands for the current value ("CURRENT", or "NONE" for the camera).

#include <cstdint>

#include "engine/core/String.h"
#include "engine/object/Object.h"
#include "session/RenderJob.h"

class URenderJobFunctionLibrary : public UObject {
  KELVO_CLASS(URenderJobFunctionLibrary, UObject)

 public:
  // Declaring a function in this class does not expose it to content; it also needs an entry here,
  // with the matching signature.
  static void RegisterFunctions(UClass& Class);

  // A getter's answer does not tell whether the field was set. Reading a value and writing it back
  // therefore turns a default into an explicit setting, which no longer follows the default if
  // that changes.
  static FString GetRenderJobName(const FRenderJob& Job) { return Job.GetName(); }
  static ERenderJobTypeEnum GetRenderJobType(const FRenderJob& Job) { return Job.GetType(); }
  static FString GetRenderOutputFile(const FRenderJob& Job) { return Job.GetOutputFile(); }
  static int32 GetRenderJobResX(const FRenderJob& Job) { return Job.GetResX(); }
  static int32 GetRenderJobResY(const FRenderJob& Job) { return Job.GetResY(); }
  static int32 GetRenderJobFrameRate(const FRenderJob& Job) { return Job.GetFrameRate(); }
  static FString GetRenderJobCameraPresetID(const FRenderJob& Job) { return Job.GetCameraPresetToApply(); }
  static FString GetRenderJobSceneID(const FRenderJob& Job) { return Job.GetSceneId().ToString(); }
  static FString GetRenderJobLightRigID(const FRenderJob& Job) { return Job.GetLightRigId(); }
  static FString GetRenderJobAnimationID(const FRenderJob& Job) { return Job.GetAnimationId(); }
  static bool IsRenderJobAlphaMask(const FRenderJob& Job) { return Job.GetAlphaMask(); }
  // Plain flags without a default to fall back on, unlike the alpha mask above.
  static bool IsRenderJobEnabled(const FRenderJob& Job) { return Job.bEnabled; }
  static bool IsRenderJobExpanded(const FRenderJob& Job) { return Job.bExpanded; }
  static bool IsPathTracerEnabled(const FRenderJob& Job) { return Job.bPathTracer; }
  static bool IsAutoFrameEnabled(const FRenderJob& Job) { return Job.bAutoFrame; }

  // Nothing passed to this setter, or to those for type, output file, resolution and alpha mask,
  // returns the field to unset; only the id setters can do that.
  static void SetRenderJobName(FRenderJob& Job, FString Name) { Job.Name = std::move(Name); }
  static void SetRenderJobType(FRenderJob& Job, ERenderJobTypeEnum Type) { Job.Type = Type; }
  static void SetRenderJobOutputFile(FRenderJob& Job, FString OutputFile) { Job.OutputFile = std::move(OutputFile); }
  // Not clamped here: the job configuration clamps when rendering.
  static void SetRenderJobResX(FRenderJob& Job, int32 ResX) { Job.ResX = ResX; }
  // Zero and negative values are stored as they come, just as for ResX.
  static void SetRenderJobResY(FRenderJob& Job, int32 ResY) { Job.ResY = ResY; }
  // Raised to 1 when below.
  static void SetRenderJobFrameRate(FRenderJob& Job, int32 FrameRate);
  static void SetRenderJobAlphaMask(FRenderJob& Job, bool bAlphaMask) { Job.bAlphaMask = bAlphaMask; }
  static void SetRenderJobCameraPresetID(FRenderJob& Job, FString CameraPresetID);
  static void SetRenderJobSceneID(FRenderJob& Job, FString SceneID);
  static void SetRenderJobLightRigID(FRenderJob& Job, FString LightRigID);
  static void SetRenderJobAnimationID(FRenderJob& Job, FString AnimationID);
  static void SetRenderJobEnabled(FRenderJob& Job, bool InbEnabled) { Job.bEnabled = InbEnabled; }
  static void SetRenderJobExpanded(FRenderJob& Job, bool bExpanded) { Job.bExpanded = bExpanded; }
  static void SetPathTracerEnabled(FRenderJob& Job, bool InbEnabled) { Job.bPathTracer = InbEnabled; }
  static void SetAutoFrameEnabled(FRenderJob& Job, bool InbAutoFrame) { Job.bAutoFrame = InbAutoFrame; }
};
