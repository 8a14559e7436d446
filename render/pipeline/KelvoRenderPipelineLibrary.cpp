/*
 * Turns render requests into jobs of a movie-pipeline queue and starts that queue. A request is
 * checked before a job is allocated for it; the job then gets its sequence, names, flags and
 * choices, and its configuration last, through ConfigureJob. Callers can fill a staging queue from
 * CreateNewQueue and pass it to StartPipelineWithQueue, which copies it into the engine
 * subsystem's own queue and renders that copy. The reflected functions forward to the static ones
 * of the same name.
 */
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
#include "session/jobs/KelvoRenderRequest.h"

KELVO_IMPLEMENT_CLASS(UKelvoRenderPipelineLibrary, "KelvoRenderPipelineLibrary", "/Script/KELVO")

namespace {

// Null without an engine as well as without the subsystem, so callers need to test only one
// pointer.
UMoviePipelineQueueEngineSubsystem* QueueSubsystem() {
  UGameEngine* Engine = GEngine();
  return Engine ? Engine->GetEngineSubsystem<UMoviePipelineQueueEngineSubsystem>() : nullptr;
}

}  // namespace

void UKelvoRenderPipelineLibrary::RegisterFunctions(UClass& Class) {
  // Static functions: the object they are called on is ignored.
  Class.AddFunction<UMoviePipelineQueue*(UObject*)>("CreateNewQueue", [](UObject*) { return CreateNewQueue(); });
  // The five bools are told apart by position alone: cloud, smart origin, auto focus, flat
  // background, warm-up. Swapping two still compiles, so the signature, the lambda and the call
  // have to change together.
  Class.AddFunction<void(UObject*, UMoviePipelineQueue*, ULevelSequence*, UMoviePipelineMasterConfig*,
                         const FRenderJob&, bool, bool, bool, bool, bool, FString)>(
      "AddJobToQueue", [](UObject*, UMoviePipelineQueue* Queue, ULevelSequence* Sequence,
                          UMoviePipelineMasterConfig* Config, const FRenderJob& Job, bool bCloudJob, bool bSmartOrigin,
                          bool bAutoFocus, bool bFlatBackground, bool bWarmUp, FString Directory) {
        AddJobToQueue(Queue, Sequence, Config, Job, bCloudJob, bSmartOrigin, bAutoFocus, bFlatBackground, bWarmUp,
                      std::move(Directory));
      });
  // Smart origin and auto focus are not among these bools: they are fields of the executor job,
  // which QueueRequest sets.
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
  // The subsystem is only the outer of this queue. It is a separate object from the one GetQueue()
  // returns, which stays untouched until StartPipelineWithQueue copies into it.
  return Subsystem ? NewObject<UMoviePipelineQueue>(Subsystem) : nullptr;
}

FString UKelvoRenderPipelineLibrary::CheckRenderJob(const FRenderJob& InJob) {
  // An unset size is the default one, which is positive and even.
  return CheckRenderRequest(FKelvoRenderRequest::For(InJob));
}

// The first failing check gives the text, so a 0 x 0 movie with frame rate 0 is reported for its
// size.
FString UKelvoRenderPipelineLibrary::CheckRenderRequest(const FKelvoRenderRequest& Request) {
  const FString Name = Request.GetName();
  const FIntPoint& Size = Request.Resolution;
  if (Size.X <= 0 || Size.Y <= 0) {
    return kelvo::str::Printf("Render job '%s' skipped: its resolution %d x %d is not positive", Name.c_str(), Size.X,
                              Size.Y);
  }
  // Only a file name that is set is checked. An unset one passes, and QueueRequest then works with
  // an empty name.
  if (Request.OutputFile) {
    // "" or "renders/" would write a hidden ".png" or a file with no name.
    const FString& File = *Request.OutputFile;
    if (File.empty() || FPaths::GetBaseFilename(File).empty())
      return kelvo::str::Printf("Render job '%s' skipped: its OutputFile \"%s\" names no file", Name.c_str(),
                                File.c_str());
  }
  // Stills skip both checks below: 33 x 24 passes as a still and is refused as a movie.
  if (!Request.IsStill()) {
    // An unset frame rate passes; a set one has to be at least 1.
    if (Request.FrameRate && *Request.FrameRate <= 0)
      return kelvo::str::Printf("Render job '%s' skipped: its frame rate %d is not positive", Name.c_str(),
                                *Request.FrameRate);
    // Movies are YUV 4:2:0, which the encoder cannot fit to an odd size.
    if (Size.X % 2 != 0 || Size.Y % 2 != 0)
      return kelvo::str::Printf("Render job '%s' skipped: a movie needs an even width and height; %d x %d is odd",
                                Name.c_str(), Size.X, Size.Y);
  }
  return {};
}

// The arguments win over whatever the request took from InJob. There is no argument for
// bAutoFrame, so that flag stays as For left it.
void UKelvoRenderPipelineLibrary::AddJobToQueue(UMoviePipelineQueue* InQueue, ULevelSequence* InJobSequence,
                                                UMoviePipelineMasterConfig* InDefaultConfig, const FRenderJob& InJob,
                                                bool bCloudJob, bool bSmartOrigin, bool bAutoFocus,
                                                bool bFlatBackgroundScene, bool bAddEngineWarmup,
                                                FString InDirectoryOverride) {
  // Has to come first, because it builds the whole request that the lines below then adjust.
  FKelvoRenderRequest Request = FKelvoRenderRequest::For(InJob);
  Request.Sequence = InJobSequence;
  Request.Config = InDefaultConfig;
  Request.Flags.bCloudJob = bCloudJob;
  Request.Flags.bSmartOrigin = bSmartOrigin;
  Request.Flags.bAutoFocus = bAutoFocus;
  Request.Flags.bFlatBackground = bFlatBackgroundScene;
  Request.Flags.bAddEngineWarmup = bAddEngineWarmup;
  Request.OutputFolderOverride = std::move(InDirectoryOverride);
  QueueRequest(InQueue, Request);
}

UKelvoRenderPipelineExecutorJob* UKelvoRenderPipelineLibrary::QueueRequest(UMoviePipelineQueue* InQueue,
                                                                           const FKelvoRenderRequest& Request) {
  // A missing queue or sequence returns null without a log line; a refused request below is logged
  // as an error.
  if (!InQueue || !Request.Sequence) return nullptr;
  if (const FString Refusal = CheckRenderRequest(Request); !Refusal.empty()) {
    KELVO_LOG(LogKelvoRender, Error, "%s", Refusal.c_str());
    return nullptr;
  }
  auto* Job =
      Cast<UKelvoRenderPipelineExecutorJob>(InQueue->AllocateNewJob(UKelvoRenderPipelineExecutorJob::StaticClass()));
  if (!Job) return nullptr;

  // Without a world the job is still queued, with Map left at its default.
  if (UWorld* World = GetGameWorld()) Job->Map = FSoftObjectPath::FromObject(World);
  const FString OutputFile = Request.OutputFile.value_or(FString());
  Job->SetSequence(FSoftObjectPath::FromObject(Request.Sequence));
  // Keeps the bare name: "renders/shot.png" gives "shot". The line below falls back on it for a
  // request without a name, so the two cannot change places.
  Job->JobName = FPaths::GetBaseFilename(OutputFile);
  Job->DisplayName = Request.Name.value_or(Job->JobName);
  Job->bIsSmartOriginSubject = Request.Flags.bSmartOrigin;
  Job->bIsAutoFocus = Request.Flags.bAutoFocus;
  Job->bIsAutoFrame = Request.Flags.bAutoFrame;
  Job->Choices = Request.Choices;
  Job->SetOutputNames(Request.InitialNames());
  // Without an HDR choice HdrID stays empty, which leaves it to the executor to complete.
  if (Request.Choices.Hdr) Job->HdrID = Request.Choices.Hdr->ToString();

  // Runs last, so that the configuration is fitted to a job whose sequence, names and flags are
  // already filled in.
  ConfigureJob(Job, Request);
  return Job;
}

void UKelvoRenderPipelineLibrary::StartPipelineWithQueue(UMoviePipelineQueue* InQueue) {
  UMoviePipelineQueueEngineSubsystem* Subsystem = QueueSubsystem();
  if (!Subsystem || !Subsystem->GetQueue()) return;
  // Read before the copy, as the comparison below is how a copy that changed nothing is noticed.
  // Read afterwards, the two numbers would be equal and no render would start.
  const int32 Serial = Subsystem->GetQueue()->GetQueueSerialNumber();
  // What renders is the copy, not InQueue. Fields of the application's job reach it through
  // UKelvoRenderPipelineExecutorJob::CopyPropertiesFrom, so a field left out there is lost here.
  Subsystem->GetQueue()->CopyFrom(InQueue);
  if (Subsystem->GetQueue()->GetQueueSerialNumber() == Serial) return;
  auto* Executor = NewObject<UKelvoRenderPipelineExecutor>(Subsystem);
  Subsystem->RenderQueueWithExecutorInstance(Executor);
}
