#include "render/pipeline/KelvoRenderPipelineLibrary.h"

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/framework/Engine.h"
#include "engine/framework/SoftObjectPath.h"
#include "engine/framework/World.h"
#include "engine/movie_pipeline/MoviePipelineQueue.h"
#include "engine/movie_pipeline/MoviePipelineQueueEngineSubsystem.h"
#include "engine/sequencer/LevelSequence.h"
#include "render/pipeline/KelvoRenderPipelineExecutor.h"
#include "render/pipeline/KelvoRenderPipelineExecutorJob.h"

KELVO_IMPLEMENT_CLASS(UKelvoRenderPipelineLibrary, "KelvoRenderPipelineLibrary", "/Script/KELVO")

namespace {

UMoviePipelineQueueEngineSubsystem* QueueSubsystem() {
  UGameEngine* Engine = GEngine();
  return Engine ? Engine->GetEngineSubsystem<UMoviePipelineQueueEngineSubsystem>() : nullptr;
}

}  // namespace

void UKelvoRenderPipelineLibrary::RegisterFunctions(UClass& Class) {
  // Static functions: the object they are called on is ignored.
  Class.AddFunction<UMoviePipelineQueue*(UObject*)>("CreateNewQueue", [](UObject*) { return CreateNewQueue(); });
  Class.AddFunction<void(UObject*, UMoviePipelineQueue*, ULevelSequence*, UMoviePipelineMasterConfig*,
                         const FRenderJob&, bool, bool, bool, bool, bool, FString)>(
      "AddJobToQueue", [](UObject*, UMoviePipelineQueue* Queue, ULevelSequence* Sequence,
                          UMoviePipelineMasterConfig* Config, const FRenderJob& Job, bool bCloudJob, bool bSmartOrigin,
                          bool bAutoFocus, bool bFlatBackground, bool bWarmUp, FString Directory) {
        AddJobToQueue(Queue, Sequence, Config, Job, bCloudJob, bSmartOrigin, bAutoFocus, bFlatBackground, bWarmUp,
                      std::move(Directory));
      });
  Class.AddFunction<void(UObject*, UKelvoRenderPipelineExecutorJob*, UMoviePipelineMasterConfig*, const FRenderJob&,
                         bool, bool, bool, FString)>(
      "SetupConfigForJob",
      [](UObject*, UKelvoRenderPipelineExecutorJob* ExecutorJob, UMoviePipelineMasterConfig* Config,
         const FRenderJob& Job, bool bCloudJob, bool bFlatBackground, bool bWarmUp, FString Directory) {
        SetupConfigForJob(ExecutorJob, Config, Job, bCloudJob, bFlatBackground, bWarmUp, std::move(Directory));
      });
  Class.AddFunction<void(UObject*, UMoviePipelineQueue*)>(
      "StartPipelineWithQueue", [](UObject*, UMoviePipelineQueue* Queue) { StartPipelineWithQueue(Queue); });
  Class.AddFunction<void(UObject*, const FString&, const FMoviePipelineFilenameResolveParams&, FString&,
                         FMoviePipelineFormatArgs&)>(
      "KelvoResolveFilenameFormatArguments",
      [](UObject*, const FString& Format, const FMoviePipelineFilenameResolveParams& Params, FString& OutPath,
         FMoviePipelineFormatArgs& OutArgs) { KelvoResolveFilenameFormatArguments(Format, Params, OutPath, OutArgs); });
}

UWorld* UKelvoRenderPipelineLibrary::GetGameWorld() {
  UGameEngine* Engine = GEngine();
  return Engine ? Engine->GetWorld() : nullptr;
}

UMoviePipelineQueue* UKelvoRenderPipelineLibrary::CreateNewQueue() {
  UMoviePipelineQueueEngineSubsystem* Subsystem = QueueSubsystem();
  return Subsystem ? NewObject<UMoviePipelineQueue>(Subsystem) : nullptr;
}

FString UKelvoRenderPipelineLibrary::CheckRenderJob(const FRenderJob& InJob) {
  const FString Name = InJob.GetName();
  const auto NotPositive = [](const TOptional<int32>& Value) { return Value && *Value <= 0; };
  if (NotPositive(InJob.ResX) || NotPositive(InJob.ResY)) {
    return kelvo::str::Printf("Render job '%s' skipped: its resolution %d x %d is not positive", Name.c_str(),
                              InJob.GetResX(), InJob.GetResY());
  }
  if (InJob.OutputFile) {
    // "" or "renders/" would write a hidden ".png" or a file with no name.
    const FString& File = *InJob.OutputFile;
    if (File.empty() || FPaths::GetBaseFilename(File).empty())
      return kelvo::str::Printf("Render job '%s' skipped: its OutputFile \"%s\" names no file", Name.c_str(),
                                File.c_str());
  }
  if (InJob.GetType() == ERenderJobTypeEnum::RT_MOVIE) {
    if (NotPositive(InJob.FrameRate))
      return kelvo::str::Printf("Render job '%s' skipped: its frame rate %d is not positive", Name.c_str(),
                                *InJob.FrameRate);
    // Movies are YUV 4:2:0, which the encoder cannot fit to an odd size.
    if (InJob.GetResX() % 2 != 0 || InJob.GetResY() % 2 != 0)
      return kelvo::str::Printf("Render job '%s' skipped: a movie needs an even width and height; %d x %d is odd",
                                Name.c_str(), InJob.GetResX(), InJob.GetResY());
  }
  return {};
}

void UKelvoRenderPipelineLibrary::AddJobToQueue(UMoviePipelineQueue* InQueue, ULevelSequence* InJobSequence,
                                                UMoviePipelineMasterConfig* InDefaultConfig, const FRenderJob& InJob,
                                                bool bCloudJob, bool bSmartOrigin, bool bAutoFocus,
                                                bool bFlatBackgroundScene, bool bAddEngineWarmup,
                                                FString InDirectoryOverride) {
  if (!InQueue || !InJobSequence) return;
  if (const FString Refusal = CheckRenderJob(InJob); !Refusal.empty()) {
    KELVO_LOG(LogKelvoRender, Error, "%s", Refusal.c_str());
    return;
  }
  auto* Job =
      Cast<UKelvoRenderPipelineExecutorJob>(InQueue->AllocateNewJob(UKelvoRenderPipelineExecutorJob::StaticClass()));
  if (!Job) return;

  if (UWorld* World = GetGameWorld()) Job->Map = FSoftObjectPath::FromObject(World);
  const FString OutputFile = InJob.OutputFile.value_or(FString());
  Job->SetSequence(FSoftObjectPath::FromObject(InJobSequence));
  Job->JobName = FPaths::GetBaseFilename(OutputFile);
  Job->DisplayName = InJob.Name.value_or(Job->JobName);
  Job->bIsSmartOriginSubject = bSmartOrigin;
  Job->bIsAutoFocus = bAutoFocus;
  Job->bIsAutoFrame = InJob.GetType() == ERenderJobTypeEnum::RT_STILL && InJob.bAutoFrame;

  const FKelvoSettings& Settings = InJob.Settings;
  if (Settings.CurrentScene) Job->SceneID = Settings.CurrentScene->ToString();
  if (Settings.CurrentHDR) Job->HdrID = Settings.CurrentHDR->ToString();
  if (Settings.ModelFile) Job->ModelFileName = *Settings.ModelFile;
  if (Settings.CurrentLightRig) Job->LightingID = *Settings.CurrentLightRig;
  if (InJob.CameraPresetToApply) Job->ViewPresetName = *InJob.CameraPresetToApply;

  SetupConfigForJob(Job, InDefaultConfig, InJob, bCloudJob, bFlatBackgroundScene, bAddEngineWarmup,
                    std::move(InDirectoryOverride));
}

void UKelvoRenderPipelineLibrary::StartPipelineWithQueue(UMoviePipelineQueue* InQueue) {
  UMoviePipelineQueueEngineSubsystem* Subsystem = QueueSubsystem();
  if (!Subsystem || !Subsystem->GetQueue()) return;
  const int32 Serial = Subsystem->GetQueue()->GetQueueSerialNumber();
  Subsystem->GetQueue()->CopyFrom(InQueue);
  if (Subsystem->GetQueue()->GetQueueSerialNumber() == Serial) return;
  auto* Executor = NewObject<UKelvoRenderPipelineExecutor>(Subsystem);
  Subsystem->RenderQueueWithExecutorInstance(Executor);
}
