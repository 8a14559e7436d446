/*
 * Narrows a render job to a self-contained request and derives the later uses of its choices from
 * there. The settings shrink to four optional values, which can be laid over other settings before
 * rendering or read back as the first output names. An empty file or rig becomes an unset choice
 * on the way in, so the later steps need to test only whether a choice is set.
 */
#include "session/jobs/KelvoRenderRequest.h"

namespace {

TOptional<FString> NonEmpty(const TOptional<FString>& Text) {
  if (!Text || Text->empty()) return {};
  return Text;
}

FString TextOf(const TOptional<FName>& Name) { return Name ? Name->ToString() : FString(); }

}  // namespace

FKelvoRenderChoices FKelvoRenderChoices::Of(const FKelvoSettings& Settings) {
  FKelvoRenderChoices Choices;
  // A set name always has text: the empty one reads "None".
  Choices.Scene = Settings.CurrentScene;
  Choices.Hdr = Settings.CurrentHDR;
  Choices.ModelFile = NonEmpty(Settings.ModelFile);
  Choices.LightRig = NonEmpty(Settings.CurrentLightRig);
  return Choices;
}

FKelvoSettings FKelvoRenderChoices::Over(const FKelvoSettings& Base) const {
  FKelvoSettings Settings = Base;
  if (Scene) Settings.CurrentScene = *Scene;
  if (Hdr) Settings.CurrentHDR = *Hdr;
  if (ModelFile) Settings.ModelFile = *ModelFile;
  if (LightRig) Settings.CurrentLightRig = *LightRig;
  // Comes last and without a condition, so lights shown in Base do not carry over into the job.
  Settings.ShowLights = false;
  return Settings;
}

FKelvoRenderRequest FKelvoRenderRequest::For(const FRenderJob& Job) {
  FKelvoRenderRequest Request;
  Request.Name = Job.Name;
  Request.Type = Job.GetType();
  Request.OutputFile = Job.OutputFile;
  // The getters fill in a missing side: a job with only a width of 800 gives 800 by 1080.
  Request.Resolution = FIntPoint(Job.GetResX(), Job.GetResY());
  Request.FrameRate = Job.FrameRate;
  Request.bAlphaMask = Job.GetAlphaMask();
  Request.bPathTracer = Job.bPathTracer;
  Request.Choices = FKelvoRenderChoices::Of(Job.Settings);
  Request.CameraPreset = Job.CameraPresetToApply;
  // IsStill reads Request.Type, so the type has to be assigned before this line.
  Request.Flags.bAutoFrame = Request.IsStill() && Job.bAutoFrame;
  return Request;
}

FString FKelvoRenderRequest::GetName() const {
  // A throwaway job supplies the fallback text, which keeps it defined in one place.
  FRenderJob Named;
  Named.Name = Name;
  return Named.GetName();
}

FKelvoRenderNames FKelvoRenderRequest::InitialNames() const {
  FKelvoRenderNames Names;
  Names.Scene = TextOf(Choices.Scene);
  Names.ModelFile = Choices.ModelFile.value_or(FString());
  Names.LightRig = Choices.LightRig.value_or(FString());
  Names.CameraPreset = CameraPreset.value_or(FString());
  return Names;
}
