// SetupConfigForJob: a queue job's own configuration fitted to its render job.

#include <algorithm>

#include "engine/core/ConsoleManager.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/movie_pipeline/MoviePipelineAntiAliasingSetting.h"
#include "engine/movie_pipeline/MoviePipelineColorSetting.h"
#include "engine/movie_pipeline/MoviePipelineConsoleVariableSetting.h"
#include "engine/movie_pipeline/MoviePipelineMasterConfig.h"
#include "engine/movie_pipeline/MoviePipelineOutputSetting.h"
#include "render/pipeline/KelvoRenderPipelineDeferredPass.h"
#include "render/pipeline/KelvoRenderPipelineExecutorJob.h"
#include "render/pipeline/KelvoRenderPipelineLibrary.h"
#include "render/pipeline/KelvoRenderPipelineSetting.h"
#include "session/jobs/KelvoRenderRequest.h"

namespace {

// Without a Kelvo setting, denoisers and temporal accumulation count as on, while the ray-tracing
// group then depends on bCloudJob alone.
void SetConsoleVariables(UMoviePipelineConsoleVariableSetting& Setting, const UKelvoRenderPipelineSetting* Kelvo,
                         bool bCloudJob) {
  TMap<FString, float>& Variables = Setting.ConsoleVariables;
  // These two go to every job: a slow frame must not run into the render-fence timeout, and the
  // engine must not idle while its window is in the background.
  Variables.Add("g.TimeoutForBlockOnRenderFence", 9999999.0f);
  Variables.Add("t.IdleWhenNotForeground", 0.0f);
  // A cloud job gets this group even when its setting does not force ray tracing. When neither
  // asks for it, none of these names is written, so values the configuration already holds for
  // them stay in force.
  if (bCloudJob || (Kelvo && Kelvo->bForceRayTracing)) {
    Variables.Add("r.RayTracing.Shadows", 1.0f);
    Variables.Add("r.RayTracing.Translucency", 0.0f);
    Variables.Add("r.ReflectionMethod", 1.0f);
    Variables.Add("r.Lumen.HardwareRayTracing", 1.0f);
    Variables.Add("r.Lumen.HardwareRayTracing.LightingMode", 2.0f);
    Variables.Add("r.Lumen.DiffuseIndirect.Allow", 1.0f);
    Variables.Add("r.Lumen.Reflections.Allow", 1.0f);
  }
  // Two scales come from one switch. With bUseDenoisers set, Denoise is 1 and SpatialDenoiser is
  // 2, so reflections and diffuse indirect get 1 while shadow and ambient occlusion get 2; with it
  // clear all four get 0. The exact float comparison holds because Denoise is only ever assigned
  // 1.0f or 0.0f.
  const float Denoise = (!Kelvo || Kelvo->bUseDenoisers) ? 1.0f : 0.0f;
  const float Temporal = (!Kelvo || Kelvo->bDenoiserTemporalAccumulate) ? 1.0f : 0.0f;
  const float SpatialDenoiser = Denoise == 1.0f ? 2.0f : 0.0f;
  Variables.Add("r.Reflections.Denoiser", Denoise);
  Variables.Add("r.Shadow.Denoiser", SpatialDenoiser);
  Variables.Add("r.AmbientOcclusion.Denoiser", SpatialDenoiser);
  Variables.Add("r.DiffuseIndirect.Denoiser", Denoise);
  Variables.Add("r.AmbientOcclusion.Denoiser.TemporalAccumulation", Temporal);
  Variables.Add("r.GlobalIllumination.Denoiser.TemporalAccumulation", Temporal);
  Variables.Add("r.Reflections.Denoiser.TemporalAccumulation", Temporal);
  Variables.Add("r.Shadow.Denoiser.TemporalAccumulation", Temporal);
}

// Writes the request's size, file name and timing over the configuration's output setting. Parts
// the request leaves out keep the configuration's values.
void FitOutput(UMoviePipelineOutputSetting& Output, const FKelvoRenderRequest& Request) {
  const auto Clamped = [](int32 Value) { return std::clamp(Value, 0, UKelvoRenderPipelineLibrary::MaxResolution); };
  const FIntPoint& Asked = Request.Resolution;
  // Each side is clamped by itself, so a request over the limit on one side changes its aspect
  // ratio. A negative side becomes 0: -5 x 100 turns into 0 x 100, given a limit of at least 100,
  // and the difference triggers the warning below.
  Output.OutputResolution = FIntPoint(Clamped(Asked.X), Clamped(Asked.Y));
  if (Output.OutputResolution.X != Asked.X || Output.OutputResolution.Y != Asked.Y)
    KELVO_LOG(LogKelvoRender, Warning, "Render job '%s' asks for %d x %d; it renders at %d x %d, at most %d per side",
              Request.GetName().c_str(), Asked.X, Asked.Y, Output.OutputResolution.X, Output.OutputResolution.Y,
              UKelvoRenderPipelineLibrary::MaxResolution);
  // The folder override is read only inside this branch, so it has no effect on a request without
  // an output file. With "out/shot.png" and no override, the directory becomes "out" and the name
  // format "shot"; the extension is supplied later by the output that writes the file.
  if (Request.OutputFile) {
    const FString& File = *Request.OutputFile;
    const FString& DirectoryOverride = Request.OutputFolderOverride;
    Output.OutputDirectory = DirectoryOverride.empty() ? FPaths::GetPath(File) : DirectoryOverride;
    Output.FileNameFormat = FPaths::GetBaseFilename(File);
  }
  // A still takes its fixed frame range and ignores any FrameRate in the request; only other jobs
  // reach the branch below.
  if (Request.IsStill()) {
    Output.bUseCustomPlaybackRange = true;
    Output.CustomStartFrame = UKelvoRenderPipelineLibrary::StillStartFrame;
    Output.CustomEndFrame = UKelvoRenderPipelineLibrary::StillEndFrame;
  } else if (Request.FrameRate) {
    // The rate is a whole number of frames per second, stored as a fraction: 24 becomes 24/1.
    Output.bUseCustomFrameRate = true;
    Output.OutputFrameRate = FFrameRate(*Request.FrameRate, 1);
  }
}

// The strings have to match the destination names listed with EOutputColorSpace, since the render
// pass selects its transform by name; an unknown name there means linear values.
const char* DestinationColorSpaceName(int32 Index) {
  switch (Index) {
    case 1:
      return "Output - sRGB";
    case 2:
      return "Output - Rec.709";
    case 3:
      return "ACES - ACES2065-1";
    case 4:
      return "ACES - ACEScg";
    default:
      return "None";
  }
}

// Enabling the transform has a second effect: the PNG output sees the same flag and stores the
// pixels without adding its own sRGB curve.
void FitColor(UMoviePipelineColorSetting& Color) {
  const IConsoleVariable* Variable = IConsoleManager::Get().FindConsoleVariable("KELVO.ColorSpace");
  const int32 Index = Variable ? Variable->GetInt() : 0;
  // An unregistered variable counts as 0. Zero or less leaves the configuration's own colour
  // setting untouched; it does not switch off a transform enabled there.
  if (Index <= 0) return;
  Color.OCIOConfiguration.bIsEnabled = true;
  FOpenColorIOColorSpace& Destination = Color.OCIOConfiguration.ColorConfiguration.DestinationColorSpace;
  Destination.ColorSpaceIndex = Index;
  Destination.ColorSpaceName = DestinationColorSpaceName(Index);
}

}  // namespace

// Packs the loose arguments into a request and hands it to ConfigureJob, which does all the
// fitting. The request is first built from InJob, then these arguments are assigned over it, so
// they win over anything the job set in the same fields.
void UKelvoRenderPipelineLibrary::SetupConfigForJob(UKelvoRenderPipelineExecutorJob* InExecutorJob,
                                                    UMoviePipelineMasterConfig* InDefaultConfig,
                                                    const FRenderJob& InJob, bool bCloudJob, bool bFlatBackgroundScene,
                                                    bool bAddEngineWarmup, FString InDirectoryOverride) {
  FKelvoRenderRequest Request = FKelvoRenderRequest::For(InJob);
  Request.Config = InDefaultConfig;
  Request.Flags.bCloudJob = bCloudJob;
  Request.Flags.bFlatBackground = bFlatBackgroundScene;
  Request.Flags.bAddEngineWarmup = bAddEngineWarmup;
  Request.OutputFolderOverride = std::move(InDirectoryOverride);
  ConfigureJob(InExecutorJob, Request);
}

// Does nothing for a null job or a request without a configuration. Otherwise the job receives the
// configuration first and its settings are fitted afterwards.
void UKelvoRenderPipelineLibrary::ConfigureJob(UKelvoRenderPipelineExecutorJob* InExecutorJob,
                                               const FKelvoRenderRequest& Request) {
  if (!InExecutorJob || !Request.Config) return;
  InExecutorJob->SetConfiguration(Request.Config);
  // From here on, changes go to the configuration the job returns, not to Request.Config, so they
  // land on the one the job will use.
  UMoviePipelineMasterConfig* Config = InExecutorJob->GetConfiguration();
  if (!Config) return;

  auto* ConsoleVariables = Config->FindOrAddSetting<UMoviePipelineConsoleVariableSetting>();
  auto* AntiAliasing = Config->FindOrAddSetting<UMoviePipelineAntiAliasingSetting>();
  auto* Color = Config->FindOrAddSetting<UMoviePipelineColorSetting>();
  auto* Kelvo = Config->FindOrAddSetting<UKelvoRenderPipelineSetting>();
  UMoviePipelineOutputSetting* Output = Config->GetOutputSettings();
  auto* Pass = Config->FindOrAddSetting<UKelvoRenderPipelineDeferredPass>();
  // The configuration chooses the pass; a job that asks for the path tracer
  // gets it even from a configuration that holds the plain pass, so that the
  // flag the job carries is not silently ignored.
  if (Request.bPathTracer && Pass && !Pass->IsA(UKelvoRenderPipelineDeferredPass_PathTracer::StaticClass())) {
    // The plain pass must go before the path tracer is added, or the configuration would hold
    // both. Pass is then reassigned, so the alpha and stencil steps below act on the new pass and
    // not on the removed one.
    Config->RemoveSetting(Pass);
    Pass = Config->FindOrAddSetting<UKelvoRenderPipelineDeferredPass_PathTracer>();
  }

  // DLSS is an NVIDIA plug-in of the Windows engine; this build has no such
  // setting, so bDLSSEnabled changes nothing here.

  const FKelvoRenderFlags& Flags = Request.Flags;
  // Without the flag the count is set to 0, overriding any warm-up the configuration had.
  if (AntiAliasing) AntiAliasing->EngineWarmUpCount = Flags.bAddEngineWarmup ? AutomatedWarmUpFrames : 0;
  if (ConsoleVariables) SetConsoleVariables(*ConsoleVariables, Kelvo, Flags.bCloudJob);
  if (Output) FitOutput(*Output, Request);

  // For stills, alpha is accumulated for a flat background or a mask, but the subject's stencil
  // layer is added only for a mask without a flat background. With both set, the job has alpha and
  // counts as an alpha job, yet gets no extra layer. Other jobs keep the pass as configured.
  if (Request.IsStill() && Pass) {
    Pass->bAccumulatorIncludesAlpha = Flags.bFlatBackground || Request.bAlphaMask;
    if (Request.bAlphaMask && !Flags.bFlatBackground)
      Pass->AddStencilLayer(UKelvoRenderPipelineDeferredPass::SubjectLayerName);
    InExecutorJob->bIsAlphaJob = Request.bAlphaMask;
  }
  if (Color) FitColor(*Color);
}
