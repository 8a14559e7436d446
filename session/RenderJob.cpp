/*
 * Supplies the values a render job stands for when its optional fields are unset. The getters work
 * out each fallback on every call and never store it, so an unset field stays unset.
 */
#include "session/RenderJob.h"

FString GetRenderJobTypeFullName(ERenderJobTypeEnum type) {
  switch (type) {
    case ERenderJobTypeEnum::RT_STILL:
      return "ERenderJobTypeEnum::RT_STILL";
    case ERenderJobTypeEnum::RT_MOVIE:
      return "ERenderJobTypeEnum::RT_MOVIE";
  }
  // Reached only by a value cast from outside the enum.
  return FString();
}

FString FRenderJob::GetName() const { return Name.value_or("Job Name"); }

ERenderJobTypeEnum FRenderJob::GetType() const { return Type.value_or(ERenderJobTypeEnum::RT_STILL); }

FString FRenderJob::GetOutputFile() const { return OutputFile.value_or(FString()); }

std::int32_t FRenderJob::GetResX() const { return ResX.value_or(1920); }

std::int32_t FRenderJob::GetResY() const { return ResY.value_or(1080); }

bool FRenderJob::GetAlphaMask() const { return bAlphaMask.value_or(false); }

std::int32_t FRenderJob::GetFrameRate() const { return FrameRate.value_or(30); }

FString FRenderJob::GetCameraPresetToApply() const { return CameraPresetToApply.value_or(FString(CurrentId)); }

// Scene, light rig and animation live in Settings, not in the job itself; an unset one reads as
// "CURRENT".
FName FRenderJob::GetSceneId() const { return Settings.CurrentScene.value_or(FName(CurrentId)); }

FString FRenderJob::GetLightRigId() const { return Settings.CurrentLightRig.value_or(FString(CurrentId)); }

FString FRenderJob::GetAnimationId() const { return Settings.CurrentAnimation.value_or(FString(CurrentId)); }
