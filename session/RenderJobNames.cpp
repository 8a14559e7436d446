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

FString Line(const FString& Where, const char* Key, const FString& Value, const char* What) {
  return Where + ": \"" + Key + "\" \"" + Value + "\" names " + What;
}

FString JobWhere(const FRenderJob& Job) { return "render job '" + Job.GetName() + "'"; }

// The scene, HDR row, light rig and model file a settings record names.
void CheckSettingsNames(UKelvoSubsystem& Hub, const FKelvoSettings& Settings, const FString& Where,
                        std::vector<FString>& Lines) {
  if (Settings.CurrentScene && !Settings.CurrentScene->IsNone() && !Hub.GetSceneRows().Contains(*Settings.CurrentScene))
    Lines.push_back(Line(Where, "CurrentScene", Settings.CurrentScene->ToString(), "no scene of this account"));
  if (Settings.CurrentHDR && !Settings.CurrentHDR->IsNone() && !Hub.GetHDRIRows().Contains(*Settings.CurrentHDR))
    Lines.push_back(Line(Where, "CurrentHDR", Settings.CurrentHDR->ToString(), "no HDR row of this account"));
  if (Settings.CurrentLightRig && !NamesNothing(*Settings.CurrentLightRig) &&
      !Hub.GetLightRig(*Settings.CurrentLightRig))
    Lines.push_back(Line(Where, "CurrentLightRig", *Settings.CurrentLightRig, "no light rig"));
  if (Settings.ModelFile && !Settings.ModelFile->empty()) {
    std::error_code Error;
    if (!std::filesystem::exists(FPaths::ConvertRelativePathToFull(*Settings.ModelFile), Error))
      Lines.push_back(Line(Where, "ModelFile", *Settings.ModelFile, "no file that exists"));
  }
}

}  // namespace

FString WhyProfileCannotRender(UKelvoSubsystem& Hub) {
  if (Hub.GetSignIn().GetUserUID().empty())
    return "the account profile holds no \"uid\": without the user's id no content pack, scene or HDR row is "
           "available";
  if (Hub.GetSceneRows().IsEmpty()) return "the content packs of this account give it no scene rows";
  if (Hub.GetHDRIRows().IsEmpty()) return "the content packs of this account give it no HDR rows";
  return {};
}

std::vector<FString> UnknownNamesOf(UKelvoSubsystem& Hub, const FRenderJob& Job) {
  std::vector<FString> Lines;
  const FString Where = JobWhere(Job);
  CheckSettingsNames(Hub, Job.Settings, Where, Lines);
  const FKelvoSettings& Settings = Job.Settings;
  if (Job.GetType() == ERenderJobTypeEnum::RT_STILL) {
    if (Job.CameraPresetToApply && !NamesNothing(*Job.CameraPresetToApply) &&
        !Hub.GetCameraPreset(*Job.CameraPresetToApply))
      Lines.push_back(Line(Where, "CameraPresetToApply", *Job.CameraPresetToApply, "no camera preset"));
  } else if (Settings.CurrentAnimation && !NamesNothing(*Settings.CurrentAnimation) &&
             !Hub.GetAnimation(*Settings.CurrentAnimation)) {
    Lines.push_back(Line(Where, "CurrentAnimation", *Settings.CurrentAnimation, "no camera animation"));
  }
  return Lines;
}

bool CheckUnattendedRun(UKelvoSubsystem& Hub, const std::vector<FRenderJob>& Jobs) {
  std::vector<FString> Reasons;
  if (FString Why = WhyProfileCannotRender(Hub); !Why.empty()) {
    Reasons.push_back(std::move(Why));
  } else {
    // The one-shot levels an unattended run applies with its first job.
    if (Hub.HasLevel(ESettingsLevelEnum::SL_CommandLine))
      CheckSettingsNames(Hub, Hub.AccessLevel(ESettingsLevelEnum::SL_CommandLine), "the command line", Reasons);
    if (Hub.HasLevel(ESettingsLevelEnum::SL_SettingsFile))
      CheckSettingsNames(Hub, Hub.AccessLevel(ESettingsLevelEnum::SL_SettingsFile), "the settings file", Reasons);
    // Without a model the studio alone would pass for the job's picture.
    const bool bComposedModel = !Hub.GetCompositedSettings().ModelFile.value_or(FString()).empty();
    for (const FRenderJob& Job : Jobs) {
      for (FString& Reason : UnknownNamesOf(Hub, Job)) Reasons.push_back(std::move(Reason));
      if (!bComposedModel && Job.Settings.ModelFile.value_or(FString()).empty())
        Reasons.push_back(JobWhere(Job) +
                          " names no \"ModelFile\", and neither do the settings file, the command line or the "
                          "profile: there is no model to render");
    }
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
