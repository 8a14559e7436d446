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

namespace {

// Decides the two still-specific branches below: the fixed frame range in FitOutput and the alpha
// setup in SetupConfigForJob.
bool IsStill(const FRenderJob& Job) { return Job.GetType() == ERenderJobTypeEnum::RT_STILL; }

// Writes the render variables into the configuration's setting instead of setting them on the
// console. A null Kelvo counts as denoisers on and temporal accumulation on, but not as forced ray
// tracing.
void SetConsoleVariables(UMoviePipelineConsoleVariableSetting& Setting, const UKelvoRenderPipelineSetting* Kelvo,
                         bool bCloudJob) {
  TMap<FString, float>& Variables = Setting.ConsoleVariables;
  Variables.Add("g.TimeoutForBlockOnRenderFence", 9999999.0f);
  Variables.Add("t.IdleWhenNotForeground", 0.0f);
  // A cloud job gets the ray tracing set whatever the setting says. When neither condition holds,
  // these keys are not touched, so values the configuration already carries for them stay.
  if (bCloudJob || (Kelvo && Kelvo->bForceRayTracing)) {
    Variables.Add("r.RayTracing.Shadows", 1.0f);
    Variables.Add("r.RayTracing.Translucency", 0.0f);
    Variables.Add("r.ReflectionMethod", 1.0f);
    Variables.Add("r.Lumen.HardwareRayTracing", 1.0f);
    Variables.Add("r.Lumen.HardwareRayTracing.LightingMode", 2.0f);
    Variables.Add("r.Lumen.DiffuseIndirect.Allow", 1.0f);
    Variables.Add("r.Lumen.Reflections.Allow", 1.0f);
  }
  const float Denoise = (!Kelvo || Kelvo->bUseDenoisers) ? 1.0f : 0.0f;
  const float Temporal = (!Kelvo || Kelvo->bDenoiserTemporalAccumulate) ? 1.0f : 0.0f;
  // The shadow and ambient occlusion denoisers take 2 as their on value, where the other two take
  // 1. With bUseDenoisers set, Denoise is 1 and this is 2; with it cleared, both are 0. The exact
  // float comparison works because Denoise is assigned nothing but 1.0f or 0.0f.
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

void FitOutput(UMoviePipelineOutputSetting& Output, const FRenderJob& Job, const FString& DirectoryOverride) {
  const auto Clamped = [](const TOptional<int32>& Value, int32 Default) {
    // A set value is held between 0 and MaxResolution; an unset one takes the default without
    // passing through the clamp.
    return Value ? std::clamp(*Value, 0, UKelvoRenderPipelineLibrary::MaxResolution) : Default;
  };
  // A job with no ResX and a ResY of 720 renders at 1920 x 720, since each side is fitted by
  // itself and no aspect ratio is kept.
  Output.OutputResolution = FIntPoint(Clamped(Job.ResX, 1920), Clamped(Job.ResY, 1080));
  if (Output.OutputResolution.X != Job.GetResX() || Output.OutputResolution.Y != Job.GetResY())
    KELVO_LOG(LogKelvoRender, Warning, "Render job '%s' asks for %d x %d; it renders at %d x %d, at most %d per side",
              Job.GetName().c_str(), Job.GetResX(), Job.GetResY(), Output.OutputResolution.X, Output.OutputResolution.Y,
              UKelvoRenderPipelineLibrary::MaxResolution);
  // For "renders/car.png" the directory becomes "renders" and the name format "car"; the writer
  // adds the extension. An override replaces the folder but not the name. Without OutputFile the
  // configuration keeps its own folder and name, whatever the override.
  if (Job.OutputFile) {
    const FString& File = *Job.OutputFile;
    Output.OutputDirectory = DirectoryOverride.empty() ? FPaths::GetPath(File) : DirectoryOverride;
    Output.FileNameFormat = FPaths::GetBaseFilename(File);
  }
  if (IsStill(Job)) {
    // A still takes its range from the library's constants, and its FrameRate is not looked at,
    // because the frame rate branch is the else of this one.
    Output.bUseCustomPlaybackRange = true;
    Output.CustomStartFrame = UKelvoRenderPipelineLibrary::StillStartFrame;
    Output.CustomEndFrame = UKelvoRenderPipelineLibrary::StillEndFrame;
  } else if (Job.FrameRate) {
    Output.bUseCustomFrameRate = true;
    // A whole number of frames per second over 1: 30 becomes 30/1, one frame each 1/30 s.
    Output.OutputFrameRate = FFrameRate(*Job.FrameRate, 1);
  }
}

// These strings are a contract with the PNG output, which passes the stored name to
// OutputColorSpaceFromName; a change here has to be matched there. An index outside 1 to 4 gives
// "None".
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

void FitColor(UMoviePipelineColorSetting& Color) {
  const IConsoleVariable* Variable = IConsoleManager::Get().FindConsoleVariable("KELVO.ColorSpace");
  // A missing variable counts as 0. Zero or less leaves the colour setting as the configuration
  // has it, including a transform that is already enabled.
  const int32 Index = Variable ? Variable->GetInt() : 0;
  if (Index <= 0) return;
  Color.OCIOConfiguration.bIsEnabled = true;
  FOpenColorIOColorSpace& Destination = Color.OCIOConfiguration.ColorConfiguration.DestinationColorSpace;
  Destination.ColorSpaceIndex = Index;
  Destination.ColorSpaceName = DestinationColorSpaceName(Index);
}

}  // namespace

// Returns without touching the job when the job or the default configuration is null. The settings
// are then looked up on what the job returns as its configuration, not on InDefaultConfig. The
// pass has to be settled before the alpha block, which writes to it.
void UKelvoRenderPipelineLibrary::SetupConfigForJob(UKelvoRenderPipelineExecutorJob* InExecutorJob,
                                                    UMoviePipelineMasterConfig* InDefaultConfig,
                                                    const FRenderJob& InJob, bool bCloudJob, bool bFlatBackgroundScene,
                                                    bool bAddEngineWarmup, FString InDirectoryOverride) {
  if (!InExecutorJob || !InDefaultConfig) return;
  InExecutorJob->SetConfiguration(InDefaultConfig);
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
  if (InJob.bPathTracer && Pass && !Pass->IsA(UKelvoRenderPipelineDeferredPass_PathTracer::StaticClass())) {
    Config->RemoveSetting(Pass);
    // Pass is reassigned so that the alpha settings further down land on the path tracer and not
    // on the pass just removed.
    Pass = Config->FindOrAddSetting<UKelvoRenderPipelineDeferredPass_PathTracer>();
  }

  // DLSS is an NVIDIA plug-in of the Windows engine; this build has no such
  // setting, so bDLSSEnabled changes nothing here.

  if (AntiAliasing) AntiAliasing->EngineWarmUpCount = bAddEngineWarmup ? AutomatedWarmUpFrames : 0;
  if (ConsoleVariables) SetConsoleVariables(*ConsoleVariables, Kelvo, bCloudJob);
  if (Output) FitOutput(*Output, InJob, InDirectoryOverride);

  // With an alpha mask on a normal scene, the accumulator includes alpha and the subject layer is
  // added. On a flat background the alpha is included but no layer is added, so the whole view is
  // rendered with the image's own alpha. Jobs other than stills keep the pass as configured.
  if (IsStill(InJob) && Pass) {
    const bool bAlphaMask = InJob.GetAlphaMask();
    Pass->bAccumulatorIncludesAlpha = bFlatBackgroundScene || bAlphaMask;
    if (bAlphaMask && !bFlatBackgroundScene) Pass->AddStencilLayer(UKelvoRenderPipelineDeferredPass::SubjectLayerName);
    InExecutorJob->bIsAlphaJob = bAlphaMask;
  }
  if (Color) FitColor(*Color);
}
