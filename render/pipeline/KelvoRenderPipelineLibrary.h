#pragma once
// UKelvoRenderPipelineLibrary: the reflected functions that turn render jobs
// into a movie-pipeline queue, fit each queue job's configuration, start the
// queue with the application's executor and resolve output file names.

#include <cstdint>

#include "engine/core/String.h"
#include "engine/movie_pipeline/MoviePipelineFilenameTypes.h"
#include "engine/object/Object.h"
#include "session/RenderJob.h"

class ULevelSequence;
class UMoviePipelineMasterConfig;
class UMoviePipelineQueue;
class UKelvoRenderPipelineExecutorJob;
struct FKelvoRenderRequest;
class UWorld;

class UKelvoRenderPipelineLibrary : public UObject {
  KELVO_CLASS(UKelvoRenderPipelineLibrary, UObject)

 public:
  static void RegisterFunctions(UClass& Class);

  // Outputs are at most this wide and high.
  static constexpr int32 MaxResolution = 4096;
  // The frames a still renders of its one-frame sequence (end exclusive).
  static constexpr int32 StillStartFrame = 10;
  static constexpr int32 StillEndFrame = 11;
  static constexpr int32 AutomatedWarmUpFrames = 200;

  // A staging queue inside the engine's queue subsystem; null without it.
  static UMoviePipelineQueue* CreateNewQueue();

  // Empty when the job can render; otherwise why it cannot (a resolution or
  // frame rate that is not positive, a movie of an odd size).
  static FString CheckRenderJob(const FRenderJob& InJob);
  static FString CheckRenderRequest(const FKelvoRenderRequest& Request);

  // Appends one configured application job to the queue. Nothing is added
  // for a null queue or sequence, or for a job CheckRenderJob refuses (the
  // reason goes to the log as an error). The content's form of QueueRequest.
  static void AddJobToQueue(UMoviePipelineQueue* InQueue, ULevelSequence* InJobSequence,
                            UMoviePipelineMasterConfig* InDefaultConfig, const FRenderJob& InJob, bool bCloudJob,
                            bool bSmartOrigin, bool bAutoFocus, bool bFlatBackgroundScene, bool bAddEngineWarmup,
                            FString InDirectoryOverride);

  // Appends the request to the queue as one configured application job;
  // null, adding nothing, as AddJobToQueue refuses.
  static UKelvoRenderPipelineExecutorJob* QueueRequest(UMoviePipelineQueue* InQueue,
                                                       const FKelvoRenderRequest& Request);

  // Gives the queue job its own copy of the default configuration and fits
  // it to the render job: console variables, warm-up, resolution, folder and
  // name, frame range or rate, alpha and colour space.
  static void SetupConfigForJob(UKelvoRenderPipelineExecutorJob* InExecutorJob,
                                UMoviePipelineMasterConfig* InDefaultConfig, const FRenderJob& InJob, bool bCloudJob,
                                bool bFlatBackgroundScene, bool bAddEngineWarmup, FString InDirectoryOverride);
  // The same for a request, its configuration the default one; nothing
  // without a job or configuration.
  static void ConfigureJob(UKelvoRenderPipelineExecutorJob* InExecutorJob, const FKelvoRenderRequest& Request);

  // Copies the queue into the engine subsystem's queue and renders it with a
  // new application executor, unless the copy changed nothing.
  static void StartPipelineWithQueue(UMoviePipelineQueue* InQueue);

  // Expands a file-name format for a frame of a job: the configuration's
  // arguments, the frame tokens, date, time, author and version, then the
  // caller's overrides; "{file_dup}" finds a free name. Without a job the
  // outputs are left as they are and an error is logged.
  static void KelvoResolveFilenameFormatArguments(const FString& InFormatString,
                                                  const FMoviePipelineFilenameResolveParams& InParams,
                                                  FString& OutFinalPath, FMoviePipelineFormatArgs& OutMergedFormatArgs);

  // The world render jobs render in: the game instance's world.
  static UWorld* GetGameWorld();
};
