// The hub's render jobs: the batch list, the start of local renders on the
// movie render queue, the animation recording of the viewport client and the
// cloud job package.

#include <algorithm>
#include <cstdio>

#include "engine/core/FileHelper.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/String.h"
#include "engine/framework/Engine.h"
#include "engine/framework/GameInstance.h"
#include "engine/framework/GameViewportClient.h"
#include "engine/movie_pipeline/MoviePipelineQueue.h"
#include "engine/movie_pipeline/MoviePipelineQueueEngineSubsystem.h"
#include "engine/sequencer/LevelSequence.h"
#include "session/KelvoModule.h"
#include "session/KelvoSubsystem.h"
#include "session/RenderJobNames.h"
#include "session/Serializer.h"
#include "session/jobs/KelvoRenderRequest.h"
#include "session/presets/CameraPreset.h"
#include "session/presets/KelvoAnimation.h"
#include "session/services/KelvoCloudFolders.h"
#include "session/services/KelvoRenderRunner.h"
#include "session/services/KelvoSubject.h"

namespace {

bool IsCurrentId(const FString& Id) { return kelvo::str::EqualsIgnoreCase(Id, FRenderJob::CurrentId); }

// The row name of a "<pack>:<row>" id, or the whole id when it has no pack.
FString RowNameOf(const FString& Id) {
  // Only the first colon splits: "Scene_FlatBackground:FlatBackground" gives "FlatBackground", and
  // "a:b:c" gives "b:c".
  const std::size_t Colon = Id.find(':');
  return Colon == FString::npos ? Id : Id.substr(Colon + 1);
}

FString SequenceNameOf(const FRenderJob& Job) { return Job.Name.value_or("NewSequence"); }

// The composed preset a still is framed with: the one its id names, else
// the job's own (from a job package), else none (the live camera).
UCameraPreset* StillPresetOf(const FRenderJob& Job, const UKelvoSubsystem& Hub) {
  // The current id is never looked up as a preset. It falls through to the job's own preset, as
  // does an id the hub does not know.
  if (Job.CameraPresetToApply && !IsCurrentId(*Job.CameraPresetToApply))
    if (UCameraPreset* Preset = Hub.GetCameraPreset(*Job.CameraPresetToApply)) return Preset;
  return Job.TempCameraPreset;
}

}  // namespace

void UKelvoSubsystem::RegisterRenderJobFunctions(UClass& Class) {
  // Callers by name get the copy. The reference that AddNewRenderJob returns points into the batch
  // list and does not outlive a change of it.
  Class.AddMemberFunction("AddNewRenderJob", &UKelvoSubsystem::AddNewRenderJobCopy);
  Class.AddMemberFunction("RemoveRenderJob", &UKelvoSubsystem::RemoveRenderJob);
  Class.AddMemberFunction("ReplaceRenderJob", &UKelvoSubsystem::ReplaceRenderJob);
  Class.AddMemberFunction("DuplicateBatchRenderJob", &UKelvoSubsystem::DuplicateBatchRenderJob);
  Class.AddMemberFunction("RenderJobs", &UKelvoSubsystem::RenderJobs);
  Class.AddMemberFunction("RenderAnimation", &UKelvoSubsystem::RenderAnimation);
  Class.AddMemberFunction("CreateApiJsonFile", &UKelvoSubsystem::CreateApiJsonFile);
}

FRenderJob& UKelvoSubsystem::AddNewRenderJob() {
  JobBook.AddBatchJob();
  // The event carries false when the list itself changed and true when a job was replaced in
  // place. The index is that of the new last job: a list grown from two jobs to three sends 2.
  OnRenderJobsChanged.Broadcast(false, static_cast<int32>(BatchRenderJobs.size()) - 1);
  SaveUserSettingsToFirebase();
  return BatchRenderJobs.back();
}

FRenderJob UKelvoSubsystem::AddNewRenderJobCopy() { return AddNewRenderJob(); }

bool UKelvoSubsystem::RemoveRenderJob(int32 Index) {
  if (!JobBook.RemoveBatchJob(Index)) return false;
  // The jobs behind the removed one have moved down, so no single index describes the change and
  // -1 is sent. A refused index returns above with neither event nor save.
  OnRenderJobsChanged.Broadcast(false, -1);
  SaveUserSettingsToFirebase();
  return true;
}

bool UKelvoSubsystem::ReplaceRenderJob(const int32 Index, const FRenderJob& RenderJob, bool bSaveToFirebase) {
  // The job is passed along with the index because an index outside the batch list can still have
  // a target, depending on the job's type.
  FRenderJob* Target = JobBook.FindReplaced(Index, RenderJob);
  // An unknown index with an unset type replaces nothing, and says nothing.
  if (!Target) return false;
  *Target = RenderJob;
  // Index goes out as the caller gave it, even when the target was not found by a batch position.
  OnRenderJobsChanged.Broadcast(true, Index);
  if (bSaveToFirebase) SaveUserSettingsToFirebase();
  return true;
}

void UKelvoSubsystem::DuplicateBatchRenderJob(int32 InBatchRenderJobIndex) {
  if (!JobBook.DuplicateBatchJob(InBatchRenderJobIndex)) return;
  OnRenderJobsChanged.Broadcast(false, static_cast<int32>(BatchRenderJobs.size()) - 1);
  SaveUserSettingsToFirebase();
}

// Turns a job into the sequence that the queue renders. A movie job uses an animation the hub
// already has; other jobs get a temporary animation that holds one camera pose. The two flags
// report how that camera or animation wants its origin and focus handled, and null means there is
// nothing to render.
ULevelSequence* UKelvoSubsystem::GenerateJobLevelSequence(const FRenderJob& Job, UKelvoSubsystem* Hub,
                                                          bool& bSmartOrigin, bool& bAutoFocus) {
  // Cleared first, so that the early returns below never hand back a caller's old values.
  bSmartOrigin = false;
  bAutoFocus = false;
  if (!Hub) return nullptr;

  if (Job.Type == ERenderJobTypeEnum::RT_MOVIE) {
    // An id set on the job wins even when it is empty; the composed settings are asked only when
    // the job sets none.
    const FString AnimationId = Job.Settings.CurrentAnimation
                                    ? *Job.Settings.CurrentAnimation
                                    : Hub->GetCompositedSettings().CurrentAnimation.value_or(FString());
    UKelvoAnimation* Animation = Hub->GetAnimation(AnimationId);
    if (!Animation) return nullptr;
    ULevelSequence* Sequence = Animation->GenerateLevelSequence(SequenceNameOf(Job), true);
    bSmartOrigin = Animation->IsSmartOrigin();
    bAutoFocus = Animation->IsAutoFocus();
    return Sequence;
  }

  // This animation serves the one sequence and is not entered in any settings level, so it does
  // not show up among the user's animations.
  UKelvoAnimation* Animation = NewObject<UKelvoAnimation>(Hub);
  if (!Animation) return nullptr;
  std::vector<float> Values;
  if (const UCameraPreset* Preset = StillPresetOf(Job, *Hub)) {
    Values = Preset->Values;
    bSmartOrigin = Preset->bSmartOrigin;
    bAutoFocus = Preset->bAutoFocus;
  } else {
    // With no preset to use, the live camera supplies the values and both flags.
    Values = Hub->GetCurrentCameraSettings(bSmartOrigin, bAutoFocus);
  }
  Animation->bUserDefined = true;
  // The shorter of the two counts limits the loop. Five values fill the first five curves and
  // leave the others without a key from here; surplus values are ignored. The order of the values
  // must therefore match ECameraCurve.
  const std::size_t NumCurves = std::min<std::size_t>(Values.size(), NumCameraCurves);
  for (std::size_t Index = 0; Index < NumCurves; ++Index) {
    FRichCurve& Curve = Animation->GetCurve(static_cast<ECameraCurve>(Index));
    // Each curve gets its key at the same time, which together make one still pose. A key already
    // within the tolerance is updated instead of doubled.
    const FKeyHandle Key =
        Curve.UpdateOrAddKey(Animation->GetCurrentTime(), Values[Index], false, UKelvoAnimation::KeyTimeTolerance);
    if (!Animation->bLinear) Curve.SetKeyInterpMode(Key, RCIM_Cubic);
  }
  Animation->SetSmartOrigin(bSmartOrigin);
  Animation->SetAutoFocus(bAutoFocus);
  Animation->OnKeyframesChanged.Broadcast();
  // The length comes after the keys and before the sequence is generated, since both steps work
  // from the finished curves.
  Animation->ComputeLength();
  return Animation->GenerateLevelSequence(SequenceNameOf(Job), false);
}

bool UKelvoSubsystem::RenderAnimation(UKelvoAnimation* Animation, FString FileName) {
  // The viewport client's recording belongs to the render module; without it
  // no client of the application runs.
  const FKelvoModule* Module = FKelvoModule::Get();
  const IKelvoRenderRunner* Runner = Module ? Module->GetRenderRunner() : nullptr;
  return Runner && Runner->RenderAnimation(Animation, std::move(FileName));
}

FString UKelvoSubsystem::GetSubjectModelFileName() const {
  const IKelvoSubject* Subject = GetSubject();
  return Subject ? Subject->GetModelFileName() : FString();
}

IKelvoCloudFolders* UKelvoSubsystem::GetCloudFolders() const {
  const UGameInstance* GameInstance = GetGameInstance();
  return GameInstance ? GameInstance->GetSubsystemImplementing<IKelvoCloudFolders>() : nullptr;
}

// Checks each job, turns the accepted ones into requests on a staging queue, and hands that queue
// to the engine in one step at the end. An attended run goes on with the jobs that passed; an
// automated run renders all of its jobs or none, and ends with exit code 1 in the second case.
void UKelvoSubsystem::RenderJobs(const std::vector<FRenderJob>& Jobs) {
  // Done before the empty test, so a call with no jobs still lets go of the previous run's
  // sequences.
  JobBook.ClearSequences();
  if (Jobs.empty()) return;
  UGameEngine* Engine = GEngine();
  auto* QueueSubsystem = Engine ? Engine->GetEngineSubsystem<UMoviePipelineQueueEngineSubsystem>() : nullptr;
  if (!QueueSubsystem || !QueueSubsystem->GetQueue()) return;
  const FKelvoModule* Module = FKelvoModule::Get();
  const IKelvoRenderRunner* Runner = Module ? Module->GetRenderRunner() : nullptr;
  if (!Runner) {
    KELVO_LOG(LogKelvoRender, Error, "Render jobs cannot start: the render module is not loaded");
    return;
  }
  // Jobs are staged apart from the engine's queue, so a run given up below leaves that queue as it
  // was.
  UMoviePipelineQueue* Queue = NewObject<UMoviePipelineQueue>(QueueSubsystem);
  if (!Queue) return;

  FString OutputFolder;
  // The directory is made once, before the loop, so all jobs of a cloud run share it. Elsewhere
  // the override stays empty.
  if (RunMode.IsCloudMachine())
    if (IKelvoCloudFolders* Cloud = GetCloudFolders()) OutputFolder = Cloud->MakeRenderDirectory();

  bool bWarmUp = RunMode.IsAutomated();
  int32 Queued = 0;
  int32 Skipped = 0;
  for (const FRenderJob& Job : Jobs) {
    // An attended run passes over a job without an output file in silence. An automated run counts
    // it as skipped, which stops the whole run below.
    if (!Job.OutputFile) {
      if (RunMode.IsAutomated()) {
        KELVO_LOG(LogKelvoRender, Error, "Render job '%s' skipped: it names no OutputFile", Job.GetName().c_str());
        ++Skipped;
      }
      continue;
    }
    // Attended renders keep their fallbacks (the loaded scene, the grey studio, the current rig), said in the log.
    if (!RunMode.IsAutomated())
      for (const FString& Unknown : kelvo::session::UnknownNamesOf(*this, Job))
        KELVO_LOG(LogKelvoRender, Warning, "%s; it renders with what is current instead", Unknown.c_str());
    // The request is built from the job alone at first, because the check needs no sequence; a
    // refused job thus never has one generated. The remaining fields are filled in further down.
    FKelvoRenderRequest Request = FKelvoRenderRequest::For(Job);
    // The answer is the reason for refusal, and an empty text means the job is accepted.
    if (const FString Refusal = Runner->CheckRenderRequest(Request); !Refusal.empty()) {
      KELVO_LOG(LogKelvoRender, Error, "%s", Refusal.c_str());
      ++Skipped;
      continue;
    }
    bool bSmartOrigin = false;
    bool bAutoFocus = false;
    ULevelSequence* Sequence = GenerateJobLevelSequence(Job, this, bSmartOrigin, bAutoFocus);
    if (!Sequence) {
      KELVO_LOG(LogKelvoRender, Error, "Render job '%s' skipped: it has no camera or animation to render",
                Job.GetName().c_str());
      ++Skipped;
      continue;
    }
    JobBook.AddSequence(Sequence);
    // A job that names no scene renders in the loaded one, so the background flag below has to be
    // judged by that scene.
    const FName SceneId = Job.Settings.CurrentScene.value_or(CurrentSceneRowName);
    const bool bStill = Job.Type == ERenderJobTypeEnum::RT_STILL;
    Request.Sequence = Sequence;
    Request.Config = bStill ? StillDefaultConfig : MovieDefaultConfig;
    Request.Flags.bCloudJob = RunMode.IsRenderNode();
    Request.Flags.bSmartOrigin = bSmartOrigin;
    Request.Flags.bAutoFocus = bAutoFocus;
    // The whole id is compared, pack included, so a row named FlatBackground in another pack does
    // not count.
    Request.Flags.bFlatBackground = SceneId == FName("Scene_FlatBackground:FlatBackground");
    Request.Flags.bAddEngineWarmup = bWarmUp;
    Request.OutputFolderOverride = OutputFolder;
    Runner->QueueRequest(*Queue, Request);
    // Only the first job actually queued gets the warm-up. If job 1 is refused, job 2 takes it and
    // job 3 goes without, because a skipped job never reaches this line.
    bWarmUp = false;
    ++Queued;
    // The usage counter goes up when a job is queued, not when its render finishes.
    JobBook.CountRender(bStill);
  }

  // An unattended run with nothing it can render would end as a success with no picture.
  if (RunMode.IsAutomated() && Queued == 0) {
    KELVO_LOG(LogKelvoRender, Error, "None of the settings file's render jobs can be rendered");
    std::fprintf(stderr, "kelvo: none of the render jobs can be rendered; see the log above\n");
    Engine->RequestExit(1);
    return;
  }
  // Nor may the others pass for the whole run: a job of the file would be missing.
  if (RunMode.IsAutomated() && Skipped > 0) {
    // With three jobs and one refused, Queued is 2 and Skipped is 1: the message says 1 of the 3,
    // and the two good jobs are not rendered either.
    std::fprintf(stderr, "kelvo: %d of the %zu render jobs cannot be rendered; see the log above\n", Skipped,
                 Jobs.size());
    JobBook.ClearSequences();
    Engine->RequestExit(1);
    return;
  }

  UMoviePipelineQueue* EngineQueue = QueueSubsystem->GetQueue();
  // Read before the copy, because the comparison below takes an unchanged number to mean that the
  // copy brought nothing in, and then starts no render.
  const int32 Serial = EngineQueue->GetQueueSerialNumber();
  EngineQueue->CopyFrom(Queue);
  // The staging list is spent: its jobs live on as the engine queue's copies.
  Queue->MarkAsGarbage();
  if (EngineQueue->GetQueueSerialNumber() == Serial) return;
  Runner->RenderQueue(*QueueSubsystem);
}

// Writes the jobs as a package that can be rendered away from this hub: whatever a job leaves to
// the current state is filled in first. Returns the path of the file, or an empty text when there
// is no subject or the file cannot be written.
FString UKelvoSubsystem::CreateApiJsonFile(const std::vector<FRenderJob>& Jobs) {
  if (!GetSubject()) return {};
  USerializer* Serializer = NewObject<USerializer>(this);
  Serializer->WriteString("uid", SignInState.GetUserUID());
  Serializer->WriteString("Company", SignInState.GetUserCompany());
  {
    FSerializerArrayScope Renderings(*Serializer, "Renderings");
    for (const FRenderJob& Source : Jobs) {
      // A copy, so that the filled-in values do not reach the caller's jobs.
      FRenderJob Job = Source;
      FKelvoSettings& Settings = Job.Settings;
      Settings.ModelFile = GetSubjectModelFileName();
      // This has to come before the HDR test below, which reads the scene without checking that it
      // is set. A job in scene "Pack:hdr" with no HDR row of its own then gets the current one.
      if (!Settings.CurrentScene) Settings.CurrentScene = CurrentSceneRowName;
      if (!Settings.CurrentLightRig)
        Settings.CurrentLightRig = GetCompositedSettings().CurrentLightRig.value_or(FString());
      // The HDR scene is the row "HDR" of whichever pack holds it.
      if (kelvo::str::EqualsIgnoreCase(RowNameOf(Settings.CurrentScene->ToString()), "HDR") && !Settings.CurrentHDR)
        Settings.CurrentHDR = CurrentHdrRowID;
      // Unlike the light rig, which becomes an empty id, the animation may stay unset here.
      if (!Settings.CurrentAnimation) Settings.CurrentAnimation = GetCompositedSettings().CurrentAnimation;

      FSerializerScope Element(Renderings);
      Job.WriteToSerializer(Serializer, true);
      // A still whose preset id is missing or unknown to the hub has no camera the package could
      // refer to, so the live camera is written out with it.
      const bool bNamedPreset = Job.CameraPresetToApply && GetCameraPreset(*Job.CameraPresetToApply) != nullptr;
      if (Job.Type == ERenderJobTypeEnum::RT_STILL && !bNamedPreset) {
        UCameraPreset* Preset = NewObject<UCameraPreset>(this);
        Preset->Name = "CurrentCameraPreset";
        Preset->bUserDefined = true;
        Preset->Values = GetCurrentCameraSettings(Preset->bSmartOrigin, Preset->bAutoFocus);
        // Opened while Element is still open, so the preset becomes a member of its own job and
        // not of the package.
        FSerializerScope PresetScope(*Serializer, FString("CurrentCameraPreset"));
        Preset->Save(Serializer);
      }
    }
  }
  // The unique name gives each package a folder of its own, so a new one does not overwrite an
  // earlier API.json.
  const FName PackageName = FUObjectArray::Get().MakeUniqueName(USerializer::StaticClass(), FName("CloudJob"), this);
  const FString Path =
      kelvo::str::Printf("%sCloudJobs/%s/API.json", FPaths::ProjectSavedDir().c_str(), PackageName.ToString().c_str());
  // The content zips and sends the package's folder; a path to nothing would send nothing.
  if (!FFileHelper::SaveStringToFile(Serializer->ToString(), Path)) {
    KELVO_LOG(LogKelvo, Warning, "Could not write the cloud job package %s", Path.c_str());
    return {};
  }
  return Path;
}
