/*
 * Holds the job setters that do more than assign, and registers the whole library under the names
 * the content calls. The id setters share one scheme: a keyword resets the optional field, so that
 * the job's getter answers for an unset one, and other text is stored. RegisterFunctions wraps
 * each static function in a lambda that drops the calling object and passes the job on, by const
 * reference for getters and by mutable reference for setters.
 */
#include "render/pipeline/RenderJobFunctionLibrary.h"

#include <algorithm>

#include "engine/core/Name.h"

KELVO_IMPLEMENT_CLASS(URenderJobFunctionLibrary, "RenderJobFunctionLibrary", "/Script/KELVO")

namespace {

// Case is ignored, so "none", "None" and "NONE" all clear the camera preset. Spaces are not
// trimmed: "NONE " is stored as an ordinary id.
bool IsKeyword(const FString& Text, std::string_view Keyword) { return kelvo::str::EqualsIgnoreCase(Text, Keyword); }

}  // namespace

void URenderJobFunctionLibrary::SetRenderJobFrameRate(FRenderJob& Job, int32 FrameRate) {
  // 0 and negative rates are stored as 1, so a rate set through here can be divided by; 24 stays
  // 24. There is no upper limit.
  Job.FrameRate = std::max(FrameRate, 1);
}

void URenderJobFunctionLibrary::SetRenderJobCameraPresetID(FRenderJob& Job, FString CameraPresetID) {
  // "CURRENT" is kept as text: the job reader takes it for the live camera too.
  if (IsKeyword(CameraPresetID, "NONE"))
    Job.CameraPresetToApply.reset();
  else
    Job.CameraPresetToApply = std::move(CameraPresetID);
}

void URenderJobFunctionLibrary::SetRenderJobSceneID(FRenderJob& Job, FString SceneID) {
  // The text is compared before an FName is made of it, so the keyword never ends up stored as a
  // scene. The scene sits in Job.Settings, like the light rig and the animation, while the camera
  // preset is a field of the job itself.
  if (IsKeyword(SceneID, FRenderJob::CurrentId))
    Job.Settings.CurrentScene.reset();
  else
    Job.Settings.CurrentScene = FName(SceneID);
}

void URenderJobFunctionLibrary::SetRenderJobLightRigID(FRenderJob& Job, FString LightRigID) {
  // Resetting instead of storing the keyword keeps "not set" a single state, so readers of the
  // field need not compare texts.
  if (IsKeyword(LightRigID, FRenderJob::CurrentId))
    Job.Settings.CurrentLightRig.reset();
  else
    Job.Settings.CurrentLightRig = std::move(LightRigID);
}

void URenderJobFunctionLibrary::SetRenderJobAnimationID(FRenderJob& Job, FString AnimationID) {
  // The id is not checked against existing animations; an unknown one is stored as given.
  if (IsKeyword(AnimationID, FRenderJob::CurrentId))
    Job.Settings.CurrentAnimation.reset();
  else
    Job.Settings.CurrentAnimation = std::move(AnimationID);
}

// The content calls them by name; each takes the job first.
void URenderJobFunctionLibrary::RegisterFunctions(UClass& Class) {
  using FJob = FRenderJob;
  // The signature in the template argument describes what the content passes and receives, and the
  // lambda has to agree with it. The UObject pointer is the calling object, unused because the
  // library functions are static. The const job keeps a getter from changing it.
  Class.AddFunction<FString(UObject*, const FJob&)>("GetRenderJobName",
                                                    [](UObject*, const FJob& J) { return GetRenderJobName(J); });
  Class.AddFunction<ERenderJobTypeEnum(UObject*, const FJob&)>(
      "GetRenderJobType", [](UObject*, const FJob& J) { return GetRenderJobType(J); });
  // This name lacks the "Job" of its setter, SetRenderJobOutputFile. Content refers to the exact
  // text, so making the two alike would break existing calls.
  Class.AddFunction<FString(UObject*, const FJob&)>("GetRenderOutputFile",
                                                    [](UObject*, const FJob& J) { return GetRenderOutputFile(J); });
  Class.AddFunction<int32(UObject*, const FJob&)>("GetRenderJobResX",
                                                  [](UObject*, const FJob& J) { return GetRenderJobResX(J); });
  Class.AddFunction<int32(UObject*, const FJob&)>("GetRenderJobResY",
                                                  [](UObject*, const FJob& J) { return GetRenderJobResY(J); });
  Class.AddFunction<int32(UObject*, const FJob&)>("GetRenderJobFrameRate",
                                                  [](UObject*, const FJob& J) { return GetRenderJobFrameRate(J); });
  Class.AddFunction<FString(UObject*, const FJob&)>(
      "GetRenderJobCameraPresetID", [](UObject*, const FJob& J) { return GetRenderJobCameraPresetID(J); });
  // The job's FName leaves as text, and SetRenderJobSceneID takes text back, so content handles
  // scene ids as strings both ways.
  Class.AddFunction<FString(UObject*, const FJob&)>("GetRenderJobSceneID",
                                                    [](UObject*, const FJob& J) { return GetRenderJobSceneID(J); });
  Class.AddFunction<FString(UObject*, const FJob&)>("GetRenderJobLightRigID",
                                                    [](UObject*, const FJob& J) { return GetRenderJobLightRigID(J); });
  Class.AddFunction<FString(UObject*, const FJob&)>("GetRenderJobAnimationID",
                                                    [](UObject*, const FJob& J) { return GetRenderJobAnimationID(J); });
  Class.AddFunction<bool(UObject*, const FJob&)>("IsRenderJobAlphaMask",
                                                 [](UObject*, const FJob& J) { return IsRenderJobAlphaMask(J); });
  // This flag and the three after it are read straight from plain job members, with no unset state
  // behind them; the alpha mask above goes through the job's getter.
  Class.AddFunction<bool(UObject*, const FJob&)>("IsRenderJobEnabled",
                                                 [](UObject*, const FJob& J) { return IsRenderJobEnabled(J); });
  Class.AddFunction<bool(UObject*, const FJob&)>("IsRenderJobExpanded",
                                                 [](UObject*, const FJob& J) { return IsRenderJobExpanded(J); });
  Class.AddFunction<bool(UObject*, const FJob&)>("IsPathTracerEnabled",
                                                 [](UObject*, const FJob& J) { return IsPathTracerEnabled(J); });
  Class.AddFunction<bool(UObject*, const FJob&)>("IsAutoFrameEnabled",
                                                 [](UObject*, const FJob& J) { return IsAutoFrameEnabled(J); });

  // Setters take the job by non-const reference so that the change lands in the job handed in;
  // with a copy it would be lost. Strings arrive by value and are moved along, which saves another
  // copy.
  Class.AddFunction<void(UObject*, FJob&, FString)>(
      "SetRenderJobName", [](UObject*, FJob& J, FString V) { SetRenderJobName(J, std::move(V)); });
  Class.AddFunction<void(UObject*, FJob&, ERenderJobTypeEnum)>(
      "SetRenderJobType", [](UObject*, FJob& J, ERenderJobTypeEnum V) { SetRenderJobType(J, V); });
  Class.AddFunction<void(UObject*, FJob&, FString)>(
      "SetRenderJobOutputFile", [](UObject*, FJob& J, FString V) { SetRenderJobOutputFile(J, std::move(V)); });
  Class.AddFunction<void(UObject*, FJob&, int32)>("SetRenderJobResX",
                                                  [](UObject*, FJob& J, int32 V) { SetRenderJobResX(J, V); });
  Class.AddFunction<void(UObject*, FJob&, int32)>("SetRenderJobResY",
                                                  [](UObject*, FJob& J, int32 V) { SetRenderJobResY(J, V); });
  // Unlike the two resolution setters above, this one corrects its input: content that passes 0
  // ends up with a rate of 1.
  Class.AddFunction<void(UObject*, FJob&, int32)>("SetRenderJobFrameRate",
                                                  [](UObject*, FJob& J, int32 V) { SetRenderJobFrameRate(J, V); });
  Class.AddFunction<void(UObject*, FJob&, bool)>("SetRenderJobAlphaMask",
                                                 [](UObject*, FJob& J, bool V) { SetRenderJobAlphaMask(J, V); });
  // "NONE" clears the field here, while the scene, light rig and animation setters below clear on
  // FRenderJob::CurrentId. Swapping the keywords would store them as ids.
  Class.AddFunction<void(UObject*, FJob&, FString)>(
      "SetRenderJobCameraPresetID", [](UObject*, FJob& J, FString V) { SetRenderJobCameraPresetID(J, std::move(V)); });
  Class.AddFunction<void(UObject*, FJob&, FString)>(
      "SetRenderJobSceneID", [](UObject*, FJob& J, FString V) { SetRenderJobSceneID(J, std::move(V)); });
  Class.AddFunction<void(UObject*, FJob&, FString)>(
      "SetRenderJobLightRigID", [](UObject*, FJob& J, FString V) { SetRenderJobLightRigID(J, std::move(V)); });
  Class.AddFunction<void(UObject*, FJob&, FString)>(
      "SetRenderJobAnimationID", [](UObject*, FJob& J, FString V) { SetRenderJobAnimationID(J, std::move(V)); });
  Class.AddFunction<void(UObject*, FJob&, bool)>("SetRenderJobEnabled",
                                                 [](UObject*, FJob& J, bool V) { SetRenderJobEnabled(J, V); });
  Class.AddFunction<void(UObject*, FJob&, bool)>("SetRenderJobExpanded",
                                                 [](UObject*, FJob& J, bool V) { SetRenderJobExpanded(J, V); });
  // The path tracer and auto frame names carry no "RenderJob", in line with their getters
  // IsPathTracerEnabled and IsAutoFrameEnabled.
  Class.AddFunction<void(UObject*, FJob&, bool)>("SetPathTracerEnabled",
                                                 [](UObject*, FJob& J, bool V) { SetPathTracerEnabled(J, V); });
  Class.AddFunction<void(UObject*, FJob&, bool)>("SetAutoFrameEnabled",
                                                 [](UObject*, FJob& J, bool V) { SetAutoFrameEnabled(J, V); });
}
