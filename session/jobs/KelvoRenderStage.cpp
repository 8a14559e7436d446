/*
 * Lays render jobs over the hub's settings-file level and puts the user's choices back afterwards.
 * TakeUserChoices belongs before the first StageJob, because staging changes what the hub
 * composes. Each write to the level is followed by a composition, which is what brings it into
 * effect.
 */
#include "session/jobs/KelvoRenderStage.h"

#include "engine/core/Paths.h"
#include "session/KelvoSubsystem.h"
#include "session/presets/CameraPreset.h"
#include "session/presets/KelvoLightRig.h"

FKelvoSettings FKelvoRenderStage::TakeUserChoices() const {
  // An automated run has no user choices to keep, so default settings stand in for them.
  return Hub.IsAutomatedRendering() ? FKelvoSettings() : Hub.GetShownChoices();
}

void FKelvoRenderStage::StageJob(const FKelvoRenderChoices& Choices, const FKelvoSettings& Base) {
  Hub.AccessLevel(ESettingsLevelEnum::SL_SettingsFile) += Choices.Over(Base);
  Hub.CompositeSettings();
}

bool FKelvoRenderStage::HoldsModel(const FString& ModelFile) const {
  // Only the argument is made absolute; the hub's name is compared as it stands.
  return Hub.GetSubjectModelFileName() == FPaths::ConvertRelativePathToFull(ModelFile);
}

FKelvoRenderNames FKelvoRenderStage::CompleteNames(FKelvoRenderNames Names) const {
  if (Names.ModelFile.empty()) Names.ModelFile = Hub.GetSubjectModelFileName();
  if (Names.Scene.empty()) Names.Scene = Hub.GetCurrentSceneRowName().ToString();
  const UKelvoLightRig* Rig = Hub.GetLightRig(Names.LightRig);
  // An unknown or empty id falls back to the current rig; without one the text stays as given.
  if (!Rig) Rig = Hub.GetCurrentLightRig();
  if (Rig) Names.LightRig = Rig->Name;
  if (const UCameraPreset* Preset = Hub.GetCameraPreset(Names.CameraPreset)) Names.CameraPreset = Preset->Name;
  return Names;
}

void FKelvoRenderStage::RestoreUserChoices(const FKelvoSettings& UserChoices) {
  Hub.AccessLevel(ESettingsLevelEnum::SL_SettingsFile) += UserChoices;
  Hub.CompositeSettings();
}
