#include "render/pipeline/KelvoRenderPipelineExecutor.h"

#include <cstdio>

#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/TerminalText.h"
#include "engine/framework/AssetLoading.h"
#include "engine/framework/CoreDelegates.h"
#include "engine/framework/Engine.h"
#include "engine/framework/GameInstance.h"
#include "engine/framework/GameViewportClient.h"
#include "engine/framework/LocalPlayer.h"
#include "engine/framework/PlayerController.h"
#include "engine/framework/World.h"
#include "engine/movie_pipeline/LevelSequenceActor.h"
#include "engine/movie_pipeline/MoviePipelineMasterConfig.h"
#include "engine/movie_pipeline/MoviePipelineOutputSetting.h"
#include "engine/movie_pipeline/MoviePipelineQueue.h"
#include "engine/sequencer/LevelSequence.h"
#include "engine/widgets/Widget.h"
#include "render/pipeline/KelvoMoviePipeline.h"
#include "render/pipeline/KelvoRenderPipelineExecutorJob.h"
#include "render/pipeline/KelvoRenderPipelineLibrary.h"
#include "session/KelvoSubsystem.h"
#include "session/services/KelvoCloudFolders.h"
#include "session/services/KelvoRenderStaging.h"

KELVO_IMPLEMENT_CLASS(UKelvoRenderPipelineExecutor, "KelvoRenderPipelineExecutor", "/Script/KELVO")

namespace {

constexpr const char* QuittingReason = "the application is quitting";

struct FReleaseOnReturn {
  UObject* Object;
  ~FReleaseOnReturn() {
    if (Object) Object->MarkAsGarbage();
  }
};

// Null as soon as one link from world to player is missing, so callers have to test the result.
APlayerController* FirstLocalPlayerController(UWorld* World) {
  UGameInstance* GameInstance = World ? World->GetGameInstance() : nullptr;
  ULocalPlayer* Player = GameInstance ? GameInstance->GetFirstGamePlayer() : nullptr;
  return Player ? Player->GetPlayerController() : nullptr;
}

// The game window's viewport client, when there is a window.
UGameViewportClient* GameWindowClient() {
  UGameEngine* Engine = GEngine();
  UGameViewportClient* Client = Engine ? Engine->GameViewport : nullptr;
  return IsValid(Client) && Client->HasGameWindow() ? Client : nullptr;
}

// Over everything else in the viewport.
constexpr int32 PreviewZOrder = 100;

}  // namespace

UKelvoRenderPipelineExecutor::~UKelvoRenderPipelineExecutor() {
  // Both delegates are global and outlive the executor.
  FCoreDelegates::OnBeginFrame.Remove(BeginFrameHandle);
  FCoreDelegates::OnPreExit.Remove(PreExitHandle);
}

UKelvoSubsystem* UKelvoRenderPipelineExecutor::GetHub() const {
  UWorld* World = UKelvoRenderPipelineLibrary::GetGameWorld();
  UGameInstance* GameInstance = World ? World->GetGameInstance() : nullptr;
  return GameInstance ? GameInstance->GetSubsystem<UKelvoSubsystem>() : nullptr;
}

void UKelvoRenderPipelineExecutor::Execute(UMoviePipelineQueue* InPipelineQueue) {
  if (UKelvoSubsystem* Hub = GetHub()) {
    UserChoices = Hub->GetRenderStaging().TakeUserChoices();
    Hub->OnRenderJobsStartFinish.Broadcast(true);
  }
  // Bound for the whole render: a quit while a job waits for its scene ends that job too.
  FCoreDelegates::OnPreExit.Remove(PreExitHandle);
  PreExitHandle = FCoreDelegates::OnPreExit.AddUObject(this, &UKelvoRenderPipelineExecutor::OnApplicationQuit);
  Super::Execute(InPipelineQueue);
}

void UKelvoRenderPipelineExecutor::CancelAllJobs() {
  Super::CancelAllJobs();
  // The base cancels a running pipeline; a job waiting for its scene has none yet.
  if (!bJobReported && !ActiveMoviePipeline.Get()) FailCurrentJob("the render was cancelled");
}

void UKelvoRenderPipelineExecutor::StartJob(UMoviePipelineExecutorJob* InJob) {
  bJobReported = false;
  // A quit asked for earlier in this frame has not reached the pre-exit event yet.
  if (const UGameEngine* Engine = GEngine(); Engine && Engine->IsExitRequested()) return OnApplicationQuit();
  auto* Job = Cast<UKelvoRenderPipelineExecutorJob>(InJob);
  if (!Job) return FailCurrentJob("the job is not an application render job");
  UWorld* World = UKelvoRenderPipelineLibrary::GetGameWorld();
  if (!World || Job->Map.ResolveObject() != World) return FailCurrentJob("the job's world is not the game world");
  UMoviePipelineMasterConfig* Config = Job->GetConfiguration();
  if (!Config) return FailCurrentJob("the job has no configuration");

  bCurrentJobAlpha = Job->bIsAlphaJob;
  bCurrentSmartOrigin = Job->bIsSmartOriginSubject;
  bCurrentAutoFocus = Job->bIsAutoFocus;
  bCurrentAutoFrame = Job->bIsAutoFrame;
  SaveStateBeforeRender();
  Config->InitializeTransientSettings();
  const UMoviePipelineOutputSetting* Output = Config->GetOutputSettings();
  CurrentJobResolution = Output ? Output->OutputResolution : FIntPoint(1920, 1080);

  if (APlayerController* Controller = FirstLocalPlayerController(World))
    Controller->SetCinematicMode(true, true, true, true, true);
  UKelvoSubsystem* Hub = GetHub();
  if (Hub) Hub->OnCinematicModeChanged.Broadcast(true);

  // The pipeline would fail on it anyway, but only after the scene had loaded.
  const auto* Sequence = Cast<ULevelSequence>(Job->Sequence.ResolveObject());
  if (!Sequence) return FailCurrentJob("its level sequence " + Job->Sequence.ToString() + " does not load");
  // Game time steps by exactly one frame of the job per engine frame.
  if (const FFrameRate Rate = Config->GetEffectiveFrameRate(Sequence); Rate.IsValid()) {
    FApp::SetUseFixedTimeStep(true);
    FApp::SetFixedDeltaTime(Rate.AsInterval());
  }

  RemainingInitializationFrames = InitializationFrames;
  if (!Hub) return OnMapLoadFinished();

  Hub->OnCurrentSceneChanged.Remove(SceneChangedHandle);
  SceneChangedHandle = Hub->OnCurrentSceneChanged.AddUObject(this, &UKelvoRenderPipelineExecutor::OnMapLoadFinished);
  bWaitingForScene = true;
  SceneWaitFrames = 0;
  FCoreDelegates::OnBeginFrame.Remove(BeginFrameHandle);
  BeginFrameHandle = FCoreDelegates::OnBeginFrame.AddUObject(this, &UKelvoRenderPipelineExecutor::OnBeginFrameTick);

  // OnCurrentSceneChanged follows when the scene is ready, at once when it is unchanged.
  Hub->GetRenderStaging().StageJob(Job->Choices, UserChoices);
}

void UKelvoRenderPipelineExecutor::OnMapLoadFinished() {
  bWaitingForScene = false;
  UKelvoSubsystem* Hub = GetHub();
  if (Hub) Hub->OnCurrentSceneChanged.Remove(SceneChangedHandle);
  if (bJobReported) return;
  UWorld* World = UKelvoRenderPipelineLibrary::GetGameWorld();
  if (!World) return FailCurrentJob("there is no game world to render in");
  auto* Job = Cast<UKelvoRenderPipelineExecutorJob>(GetCurrentJob());
  if (Job && Hub) {
    const IKelvoRenderStaging& Staging = Hub->GetRenderStaging();
    // An unattended job whose model did not import would render the empty studio as a success.
    if (const TOptional<FString>& Model = Job->Choices.ModelFile;
        Model && Hub->IsAutomatedRendering() && !Staging.HoldsModel(*Model))
      return FailCurrentJob("its \"ModelFile\" " +
                            kelvo::str::EscapeForTerminal(FPaths::ConvertRelativePathToFull(*Model)) +
                            " could not be imported");
    Job->SetOutputNames(Staging.CompleteNames(Job->GetOutputNames()));
  }

  UKelvoMoviePipeline* Pipeline = NewObject<UKelvoMoviePipeline>(World);
  if (!Pipeline) return FailCurrentJob("the movie pipeline could not be made");
  ActiveMoviePipeline = Pipeline;
  Pipeline->DebugWidgetClass = LoadClass<UUserWidget>(RenderPreviewWidgetPath);
  ShowPreview(Pipeline->DebugWidgetClass);
  WorkFinishedHandle = Pipeline->OnMoviePipelineWorkFinishedDelegateNative.AddUObject(
      this, &UKelvoRenderPipelineExecutor::OnMoviePipelineFinished);
  FCoreDelegates::OnBeginFrame.Remove(BeginFrameHandle);
  BeginFrameHandle = FCoreDelegates::OnBeginFrame.AddUObject(this, &UKelvoRenderPipelineExecutor::OnBeginFrameTick);
  bIsRendering = true;
  RemainingInitializationFrames = InitializationFrames;
}

void UKelvoRenderPipelineExecutor::OnBeginFrameTick() {
  if (bWaitingForScene) {
    if (++SceneWaitFrames > MaxSceneWaitFrames) {
      bWaitingForScene = false;
      if (UKelvoSubsystem* Hub = GetHub()) Hub->OnCurrentSceneChanged.Remove(SceneChangedHandle);
      FailCurrentJob("its scene did not load");
    }
    return;
  }
  UMoviePipeline* Pipeline = ActiveMoviePipeline.Get();
  if (!Pipeline) return;
  if (RemainingInitializationFrames == 0) Pipeline->Initialize(GetCurrentJob());
  if (RemainingInitializationFrames >= 0) --RemainingInitializationFrames;
  // The jobs done and the current one's share, in the window's title.
  if (UGameViewportClient* Client = GameWindowClient()) Client->SetWindowTitle(GetWindowTitle());
}

void UKelvoRenderPipelineExecutor::OnMoviePipelineFinished(const FMoviePipelineOutputData& Output) {
  UMoviePipeline* Pipeline = ActiveMoviePipeline.Get();
  if (Pipeline) Pipeline->OnMoviePipelineWorkFinishedDelegateNative.Remove(WorkFinishedHandle);
  FCoreDelegates::OnBeginFrame.Remove(BeginFrameHandle);
  ActiveMoviePipeline.Reset();
  RemovePreview();
  // A finished pipeline is of no further use: it goes at the next collection,
  // once this report is done, rather than staying in the world until the end
  // of the queue.
  const FReleaseOnReturn Release{Pipeline};
  if (bJobReported) return;
  if (Output.bInterrupted) {
    OnExecutorErrored(Pipeline, true,
                      "Render job '" + CurrentJobName() + "' was interrupted" +
                          (bInterruptedByQuit ? FString(": ") + QuittingReason : FString()));
  } else if (!Output.bSuccess) {
    OnExecutorErrored(Pipeline, true, "Render job '" + CurrentJobName() + "' failed");
  }
  // An unattended run tells whoever started it where its files are.
  if (const UKelvoSubsystem* Hub = GetHub(); Hub && Hub->IsAutomatedRendering() && Output.bSuccess) {
    for (const FString& File : Output.GetOutputFiles())
      std::printf("kelvo: rendered %s\n", kelvo::str::EscapeForTerminal(File, 4096).c_str());
    std::fflush(stdout);
  }
  RestoreStateAfterRender();
  bJobReported = true;
  OnIndividualPipelineFinished(Pipeline);
}

void UKelvoRenderPipelineExecutor::OnApplicationQuit() {
  if (bJobReported) return;  // between jobs or after the last: nothing to interrupt
  bInterruptedByQuit = true;
  StopAfterCurrentJob();
  UMoviePipeline* Pipeline = ActiveMoviePipeline.Get();
  if (Pipeline && Pipeline->GetPipelineState() != EMovieRenderPipelineState::Uninitialized) {
    // Flushes what was rendered before the application exits. The pipeline
    // reports the job interrupted unless its last frame was already rendered.
    Pipeline->RequestShutdown(false);
    Pipeline->Shutdown(false);
    return;
  }
  // Still waiting for its scene or for the pipeline to start: nothing was rendered.
  OnExecutorErrored(nullptr, true, "Render job '" + CurrentJobName() + "' was interrupted: " + QuittingReason);
  if (Pipeline) Pipeline->OnMoviePipelineWorkFinishedDelegateNative.Remove(WorkFinishedHandle);
  ActiveMoviePipeline.Reset();
  StopListening();
  if (UKelvoSubsystem* Hub = GetHub()) Hub->OnCurrentSceneChanged.Remove(SceneChangedHandle);
  EndJobWithoutPipeline();
}

// Marks every job in the queue as consumed, the current one included, so that none is left to be
// picked up next.
void UKelvoRenderPipelineExecutor::StopAfterCurrentJob() {
  if (const UMoviePipelineQueue* PipelineQueue = GetQueue())
    for (UMoviePipelineExecutorJob* Job : PipelineQueue->GetJobs()) Job->SetConsumed(true);
}

void UKelvoRenderPipelineExecutor::FailCurrentJob(const FString& Reason) {
  // Runs even for a job that is already reported, so a late failure still stops the frame callback
  // without a second error.
  StopListening();
  if (bJobReported) return;
  OnExecutorErrored(nullptr, true, "Render job '" + CurrentJobName() + "' failed: " + Reason);
  EndJobWithoutPipeline();
}

// Shared ending for jobs that failed or were interrupted with no running pipeline; the base class
// is told with a null pipeline.
void UKelvoRenderPipelineExecutor::EndJobWithoutPipeline() {
  RestoreStateAfterRender();
  bJobReported = true;
  OnIndividualPipelineFinished(nullptr);
}

FString UKelvoRenderPipelineExecutor::CurrentJobName() const {
  const UMoviePipelineExecutorJob* Job = GetCurrentJob();
  if (const auto* Ours = Cast<UKelvoRenderPipelineExecutorJob>(Job); Ours && !Ours->DisplayName.empty())
    return kelvo::str::EscapeForTerminal(Ours->DisplayName);
  return Job ? Job->JobName : FString("?");
}

// Stops the frame tick and the scene wait. The pre-exit binding stays, because a quit has to be
// noticed for as long as the run lasts.
void UKelvoRenderPipelineExecutor::StopListening() {
  FCoreDelegates::OnBeginFrame.Remove(BeginFrameHandle);
  bWaitingForScene = false;
}

void UKelvoRenderPipelineExecutor::SaveStateBeforeRender() {
  bStateSaved = true;
  bSavedUseFixedTimeStep = FApp::UseFixedTimeStep();
  SavedFixedDeltaTime = FApp::GetFixedDeltaTime();
  if (const APlayerController* Controller = FirstLocalPlayerController(UKelvoRenderPipelineLibrary::GetGameWorld())) {
    bSavedCinematicMode = Controller->bCinematicMode;
    bSavedHidePawnInCinematicMode = Controller->bHidePawnInCinematicMode;
  }
  SavedWindowTitle.reset();
  if (const UGameViewportClient* Client = GameWindowClient()) SavedWindowTitle = Client->GetWindowTitle();
}

void UKelvoRenderPipelineExecutor::ShowPreview(UClass* WidgetClass) {
  RemovePreview();
  UWorld* World = UKelvoRenderPipelineLibrary::GetGameWorld();
  APlayerController* Controller = FirstLocalPlayerController(World);
  // An unattended run has nobody to show it to.
  const UKelvoSubsystem* Hub = GetHub();
  if (!WidgetClass || !Controller || !GameWindowClient() || (Hub && Hub->IsAutomatedRendering())) return;
  UUserWidget* Preview = CreateWidget<UUserWidget>(Controller, WidgetClass);
  if (!Preview) return;
  Preview->AddToViewport(PreviewZOrder);
  PreviewWidget = Preview;
}

void UKelvoRenderPipelineExecutor::RemovePreview() {
  if (UUserWidget* Preview = PreviewWidget.Get()) Preview->RemoveFromParent();
  PreviewWidget.Reset();
}

void UKelvoRenderPipelineExecutor::RestoreStateAfterRender() {
  if (!bStateSaved) return;
  bStateSaved = false;
  FApp::SetUseFixedTimeStep(bSavedUseFixedTimeStep);
  FApp::SetFixedDeltaTime(SavedFixedDeltaTime);
  if (APlayerController* Controller = FirstLocalPlayerController(UKelvoRenderPipelineLibrary::GetGameWorld())) {
    Controller->SetCinematicMode(bSavedCinematicMode, bSavedHidePawnInCinematicMode, true, true, true);
    Controller->ResetIgnoreInputFlags();
  }
  if (UKelvoSubsystem* Hub = GetHub()) Hub->OnCinematicModeChanged.Broadcast(false);
  if (SavedWindowTitle) {
    if (UGameViewportClient* Client = GameWindowClient()) Client->SetWindowTitle(*SavedWindowTitle);
    SavedWindowTitle.reset();
  }
}

void UKelvoRenderPipelineExecutor::OnExecutorFinishedImpl() {
  StopListening();
  Super::OnExecutorFinishedImpl();
  UKelvoSubsystem* Hub = GetHub();
  UWorld* World = UKelvoRenderPipelineLibrary::GetGameWorld();
  UGameInstance* GameInstance = World ? World->GetGameInstance() : nullptr;
  if (!Hub || !GameInstance) return;
  // Sequence players of this run must not play into the next one.
  for (ALevelSequenceActor* Player : World->GetActorsOfClass<ALevelSequenceActor>()) Player->Destroy();
  if (bInterruptedByQuit) {
    // The application is going down: no upload and no scene composite start now.
    if (Hub->IsAutomatedRendering()) {
      std::fprintf(stderr, "kelvo: the render was interrupted by a quit before it ended; the run failed\n");
      if (UGameEngine* Engine = GEngine()) Engine->RequestExit(1);
      return;
    }
    Hub->EmptyCurrentRenderPipelineSequences();
    Hub->OnRenderJobsStartFinish.Broadcast(false);
    return;
  }
  // A cloud machine's renders go up before anything else.
  IKelvoCloudFolders* Cloud = Hub->IsRunningCloudMachine() ? Hub->GetCloudFolders() : nullptr;
  if (Cloud) Cloud->UploadRenders(Hub->GetSignIn().GetUserUID());
  if (Hub->IsAutomatedRendering()) {
    // A failed job fails the run: whoever started it must not take it for a success.
    const bool bJobFailed = HasAnyJobHadFatalError();
    if (bJobFailed) std::fprintf(stderr, "kelvo: a render job failed; see the log above\n");
    // The run ends once the renders are up; one that could not go up is lost, so the run fails.
    auto EndRun = [bJobFailed, WeakWorld = TWeakObjectPtr<UWorld>(World)](int32 NotUploaded) {
      if (NotUploaded > 0)
        std::fprintf(stderr, "kelvo: %d render file(s) could not be uploaded; see the log above\n", NotUploaded);
      if (bJobFailed || NotUploaded > 0) {
        if (UGameEngine* Engine = GEngine()) Engine->RequestExit(1);
        return;
      }
      if (UWorld* QuitWorld = WeakWorld.Get())
        if (APlayerController* Controller = QuitWorld->GetFirstPlayerController())
          Controller->ConsoleCommand("quit", true);
    };
    if (Cloud) {
      Cloud->CallWhenRenderUploadsEnd(std::move(EndRun));
    } else {
      EndRun(0);
    }
    return;
  }
  // Some of the user's choices may have come from a one-shot level that no
  // level keeps; they come back as one-shot values too.
  Hub->GetRenderStaging().RestoreUserChoices(UserChoices);
  Hub->EmptyCurrentRenderPipelineSequences();
  Hub->OnRenderJobsStartFinish.Broadcast(false);
}
