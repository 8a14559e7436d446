#pragma once
// FKelvoRenderRequest: one render job resolved for the render queue, as one
// value: what it renders in, what it renders with, where its output goes,
// at what size, and how. The hub resolves it once; the render module queues,
// configures and runs it without going back to the job it came from.

#include <cstdint>

#include "engine/core/IntPoint.h"
#include "engine/core/Map.h"
#include "engine/core/Name.h"
#include "engine/core/String.h"
#include "session/KelvoSettings.h"
#include "session/RenderJob.h"

class ULevelSequence;
class UMoviePipelineMasterConfig;

// The scene, HDR row, model file and light rig a job renders in. An unset
// choice (the job names none, or an empty file or rig) keeps what the render
// run has.
struct FKelvoRenderChoices {
  TOptional<FName> Scene;
  TOptional<FName> Hdr;
  TOptional<FString> ModelFile;
  TOptional<FString> LightRig;

  static FKelvoRenderChoices Of(const FKelvoSettings& Settings);
  // Base with these choices over it and the lights hidden: what a job puts
  // onto the settings-file level before it renders.
  FKelvoSettings Over(const FKelvoSettings& Base) const;
};

// How a job renders besides its choices and its output.
struct FKelvoRenderFlags {
  // Rendered for the cloud render service: ray tracing forced on.
  bool bCloudJob = false;
  // From the camera preset or animation the job's sequence was made of.
  bool bSmartOrigin = false;
  bool bAutoFocus = false;
  // A still framed on the model when it renders.
  bool bAutoFrame = false;
  // The flat-background scene, which gives alpha whatever the job asks.
  bool bFlatBackground = false;
  // The first job of an unattended run warms the engine up first.
  bool bAddEngineWarmup = false;
};

// The names a job's outputs are named after. Empty names are completed from
// what the session shows once the job's scene has loaded.
struct FKelvoRenderNames {
  // "<pack>:<row>".
  FString Scene;
  FString ModelFile;
  // Ids until completed, then the light rig's and camera preset's own names.
  FString LightRig;
  FString CameraPreset;
};

struct FKelvoRenderRequest {
  // For messages; the output file names the queue job.
  TOptional<FString> Name;
  ERenderJobTypeEnum Type = ERenderJobTypeEnum::RT_STILL;
  // A request without one still queues, named after nothing.
  TOptional<FString> OutputFile;
  // Asked for; the configuration clamps it to what outputs may be.
  FIntPoint Resolution{1920, 1080};
  // A movie's frame rate; unset keeps the sequence's own.
  TOptional<std::int32_t> FrameRate;
  bool bAlphaMask = false;
  bool bPathTracer = false;
  FKelvoRenderChoices Choices;
  // The camera preset id the still was made from, for the output names.
  TOptional<FString> CameraPreset;
  FKelvoRenderFlags Flags;
  // Where the outputs go instead of the output file's folder; empty for there.
  FString OutputFolderOverride;
  ULevelSequence* Sequence = nullptr;
  UMoviePipelineMasterConfig* Config = nullptr;

  // The job's own part of a request: everything but sequence, configuration,
  // flags from elsewhere and the folder override. A still's auto-frame flag
  // comes from the job; a movie never auto-frames.
  static FKelvoRenderRequest For(const FRenderJob& Job);

  bool IsStill() const { return Type == ERenderJobTypeEnum::RT_STILL; }
  // The job's name, or "Job Name" when it has none.
  FString GetName() const;
  // The names the outputs start from: the choices and the camera preset id.
  FKelvoRenderNames InitialNames() const;
};
