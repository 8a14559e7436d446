#include "session/RenderJobNames.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/TerminalText.h"
#include "engine/framework/Engine.h"
#include "session/KelvoSubsystem.h"
#include "session/RenderJob.h"

namespace kelvo::session {
namespace {

// Ids that stand for "whatever is current" rather than naming something.
bool NamesNothing(const FString& Id) {
  return Id.empty() || kelvo::str::EqualsIgnoreCase(Id, FRenderJob::CurrentId) ||
         kelvo::str::EqualsIgnoreCase(Id, "NONE");
}

FString Line(const FRenderJob& Job, const char* Key, const FString& Value, const char* What) {
  return "render job '" + Job.GetName() + "': \"" + Key + "\" \"" + Value + "\" names " + What;
}

}  // namespace

FString WhyProfileCannotRender(UKelvoSubsystem& Hub) {
  if (Hub.UserUID.empty())
    return "the account profile holds no \"uid\": without the user's id no content pack, scene or HDR row is "
           "available";
  if (Hub.GetSceneRows().IsEmpty()) return "the content packs of this account give it no scene rows";
  if (Hub.GetHDRIRows().IsEmpty()) return "the content packs of this account give it no HDR rows";
  return {};
}

std::vector<FString> UnknownNamesOf(UKelvoSubsystem& Hub, const FRenderJob& Job) {
  std::vector<FString> Lines;
  const FKelvoSettings& Settings = Job.Settings;
  if (Settings.CurrentScene && !Settings.CurrentScene->IsNone() && !Hub.GetSceneRows().Contains(*Settings.CurrentScene))
    Lines.push_back(Line(Job, "CurrentScene", Settings.CurrentScene->ToString(), "no scene of this account"));
  if (Settings.CurrentHDR && !Settings.CurrentHDR->IsNone() && !Hub.GetHDRIRows().Contains(*Settings.CurrentHDR))
    Lines.push_back(Line(Job, "CurrentHDR", Settings.CurrentHDR->ToString(), "no HDR row of this account"));
  if (Settings.CurrentLightRig && !NamesNothing(*Settings.CurrentLightRig) &&
      !Hub.GetLightRig(*Settings.CurrentLightRig))
    Lines.push_back(Line(Job, "CurrentLightRig", *Settings.CurrentLightRig, "no light rig"));
  if (Job.GetType() == ERenderJobTypeEnum::RT_STILL) {
    if (Job.CameraPresetToApply && !NamesNothing(*Job.CameraPresetToApply) &&
        !Hub.GetCameraPreset(*Job.CameraPresetToApply))
      Lines.push_back(Line(Job, "CameraPresetToApply", *Job.CameraPresetToApply, "no camera preset"));
  } else if (Settings.CurrentAnimation && !NamesNothing(*Settings.CurrentAnimation) &&
             !Hub.GetAnimation(*Settings.CurrentAnimation)) {
    Lines.push_back(Line(Job, "CurrentAnimation", *Settings.CurrentAnimation, "no camera animation"));
  }
  if (Settings.ModelFile && !Settings.ModelFile->empty()) {
    std::error_code Error;
    if (!std::filesystem::exists(FPaths::ConvertRelativePathToFull(*Settings.ModelFile), Error))
      Lines.push_back(Line(Job, "ModelFile", *Settings.ModelFile, "no file that exists"));
  }
  return Lines;
}

bool CheckUnattendedRun(UKelvoSubsystem& Hub, const std::vector<FRenderJob>& Jobs) {
  std::vector<FString> Reasons;
  if (FString Why = WhyProfileCannotRender(Hub); !Why.empty()) {
    Reasons.push_back(std::move(Why));
  } else {
    for (const FRenderJob& Job : Jobs)
      for (FString& Reason : UnknownNamesOf(Hub, Job)) Reasons.push_back(std::move(Reason));
  }
  if (Reasons.empty()) return true;
  for (const FString& Reason : Reasons) {
    KELVO_LOG(LogKelvoRender, Error, "%s", Reason.c_str());
    std::fprintf(stderr, "kelvo: %s\n", kelvo::str::EscapeForTerminal(Reason).c_str());
  }
  if (UGameEngine* Engine = GEngine()) Engine->RequestExit(1);
  return false;
}

}  // namespace kelvo::session
