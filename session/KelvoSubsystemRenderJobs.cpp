// The hub's render jobs: the batch list, the start of local renders on the
// movie render queue, the animation recording of the viewport client and the
// cloud job package.

#include <algorithm>

#include "engine/core/FileHelper.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/String.h"
#include "engine/framework/Engine.h"
#include "engine/framework/GameViewportClient.h"
#include "engine/sequencer/LevelSequence.h"
#include "session/KelvoSubsystem.h"
#include "session/Serializer.h"
#include "session/presets/CameraPreset.h"
#include "session/presets/KelvoAnimation.h"

namespace {

bool IsCurrentId(const FString& Id) { return kelvo::str::EqualsIgnoreCase(Id, FRenderJob::CurrentId); }

FString SequenceNameOf(const FRenderJob& Job) { return Job.Name.value_or("NewSequence"); }

// The composed preset a still is framed with: the one its id names, else
// the job's own (from a job package), else none (the live camera).
UCameraPreset* StillPresetOf(const FRenderJob& Job, const UKelvoSubsystem& Hub) {
  if (Job.CameraPresetToApply && !IsCurrentId(*Job.CameraPresetToApply))
    if (UCameraPreset* Preset = Hub.GetCameraPreset(*Job.CameraPresetToApply)) return Preset;
  return Job.TempCameraPreset;
}

}  // namespace

void UKelvoSubsystem::RegisterRenderJobFunctions(UClass& Class) {
  Class.AddMemberFunction("AddNewRenderJob", &UKelvoSubsystem::AddNewRenderJobCopy);
  Class.AddMemberFunction("RemoveRenderJob", &UKelvoSubsystem::RemoveRenderJob);
  Class.AddMemberFunction("ReplaceRenderJob", &UKelvoSubsystem::ReplaceRenderJob);
  Class.AddMemberFunction("DuplicateBatchRenderJob", &UKelvoSubsystem::DuplicateBatchRenderJob);
  Class.AddMemberFunction("RenderAnimation", &UKelvoSubsystem::RenderAnimation);
}

FRenderJob& UKelvoSubsystem::AddNewRenderJob() {
  BatchRenderJobs.emplace_back();
  OnRenderJobsChanged.Broadcast(false, static_cast<int32>(BatchRenderJobs.size()) - 1);
  SaveUserSettingsToFirebase();
  return BatchRenderJobs.back();
}

FRenderJob UKelvoSubsystem::AddNewRenderJobCopy() { return AddNewRenderJob(); }

bool UKelvoSubsystem::RemoveRenderJob(int32 Index) {
  if (Index < 0 || Index >= static_cast<int32>(BatchRenderJobs.size())) return false;
  BatchRenderJobs.erase(BatchRenderJobs.begin() + Index);
  BatchRenderJobs.shrink_to_fit();
  OnRenderJobsChanged.Broadcast(false, -1);
  SaveUserSettingsToFirebase();
  return true;
}

bool UKelvoSubsystem::ReplaceRenderJob(const int32 Index, const FRenderJob& RenderJob, bool bSaveToFirebase) {
  FRenderJob* Target = nullptr;
  if (Index >= 0 && Index < static_cast<int32>(BatchRenderJobs.size())) {
    Target = &BatchRenderJobs[static_cast<std::size_t>(Index)];
  } else if (RenderJob.Type == ERenderJobTypeEnum::RT_STILL) {
    Target = &StillRenderJob;
  } else if (RenderJob.Type == ERenderJobTypeEnum::RT_MOVIE) {
    Target = &MovieRenderJob;
  }
  // An unknown index with an unset type replaces nothing, and says nothing.
  if (!Target) return false;
  *Target = RenderJob;
  OnRenderJobsChanged.Broadcast(true, Index);
  if (bSaveToFirebase) SaveUserSettingsToFirebase();
  return true;
}

void UKelvoSubsystem::DuplicateBatchRenderJob(int32 InBatchRenderJobIndex) {
  if (InBatchRenderJobIndex < 0 || InBatchRenderJobIndex >= static_cast<int32>(BatchRenderJobs.size())) return;
  FRenderJob Copy = BatchRenderJobs[static_cast<std::size_t>(InBatchRenderJobIndex)];
  Copy.bExpanded = false;
  BatchRenderJobs.push_back(std::move(Copy));
  OnRenderJobsChanged.Broadcast(false, static_cast<int32>(BatchRenderJobs.size()) - 1);
  SaveUserSettingsToFirebase();
}

ULevelSequence* UKelvoSubsystem::GenerateJobLevelSequence(const FRenderJob& Job, UKelvoSubsystem* Hub,
                                                          bool& bSmartOrigin, bool& bAutoFocus) {
  bSmartOrigin = false;
  bAutoFocus = false;
  if (!Hub) return nullptr;

  if (Job.Type == ERenderJobTypeEnum::RT_MOVIE) {
    const FString AnimationId = Job.Settings.CurrentAnimation
                                    ? *Job.Settings.CurrentAnimation
                                    : Hub->CompositedSettings.CurrentAnimation.value_or(FString());
    UKelvoAnimation* Animation = Hub->GetAnimation(AnimationId);
    if (!Animation) return nullptr;
    ULevelSequence* Sequence = Animation->GenerateLevelSequence(SequenceNameOf(Job), true);
    bSmartOrigin = Animation->IsSmartOrigin();
    bAutoFocus = Animation->IsAutoFocus();
    return Sequence;
  }

  UKelvoAnimation* Animation = NewObject<UKelvoAnimation>(Hub);
  if (!Animation) return nullptr;
  std::vector<float> Values;
  if (const UCameraPreset* Preset = StillPresetOf(Job, *Hub)) {
    Values = Preset->Values;
    bSmartOrigin = Preset->bSmartOrigin;
    bAutoFocus = Preset->bAutoFocus;
  } else {
    Values = Hub->GetCurrentCameraSettings(bSmartOrigin, bAutoFocus);
  }
  Animation->bUserDefined = true;
  const std::size_t NumCurves = std::min<std::size_t>(Values.size(), NumCameraCurves);
  for (std::size_t Index = 0; Index < NumCurves; ++Index) {
    FRichCurve& Curve = Animation->GetCurve(static_cast<ECameraCurve>(Index));
    const FKeyHandle Key =
        Curve.UpdateOrAddKey(Animation->GetCurrentTime(), Values[Index], false, UKelvoAnimation::KeyTimeTolerance);
    if (!Animation->bLinear) Curve.SetKeyInterpMode(Key, RCIM_Cubic);
  }
  Animation->SetSmartOrigin(bSmartOrigin);
  Animation->SetAutoFocus(bAutoFocus);
  Animation->OnKeyframesChanged.Broadcast();
  Animation->ComputeLength();
  return Animation->GenerateLevelSequence(SequenceNameOf(Job), false);
}

bool UKelvoSubsystem::RenderAnimation(UKelvoAnimation* Animation, FString FileName) {
  // The viewport client's recording is its own content; a client of another
  // class does not answer it.
  UGameEngine* Engine = GEngine();
  UGameViewportClient* Client = Engine ? Engine->GameViewport : nullptr;
  if (!Client || !Client->IsA(UKelvoSubsystem::GetKelvoViewportClientClass())) return false;
  const std::optional<bool> Result = Client->CallFunctionByName<bool(UKelvoAnimation*, FString, int32, int32)>(
      "RenderAnimation", Animation, std::move(FileName), int32(0), int32(0));
  return Result.value_or(false);
}

UClass* UKelvoSubsystem::GetKelvoViewportClientClass() {
  // Null until the viewport client is linked in; IsA(null) then answers false.
  return FClassRegistry::Get().FindByPath("/Script/KELVO.KelvoViewportClient");
}

