/*
 * Registers a fixed table of console variable names with the console manager, each with the value
 * 0 and a help text saying it has no effect. The same table backs the span handed to callers, so
 * the list they see and the names registered cannot differ.
 */
#include "engine/renderer/RendererConsoleVariables.h"

#include <mutex>

#include "engine/core/ConsoleManager.h"

namespace kelvo::renderer {
namespace {

constexpr const char* InertNames[] = {
    "g.TimeoutForBlockOnRenderFence",
    "r.RayTracing.Shadows",
    "r.RayTracing.Translucency",
    "r.ReflectionMethod",
    "r.Lumen.HardwareRayTracing",
    "r.Lumen.HardwareRayTracing.LightingMode",
    "r.Lumen.DiffuseIndirect.Allow",
    "r.Lumen.Reflections.Allow",
    "r.Reflections.Denoiser",
    "r.Shadow.Denoiser",
    "r.AmbientOcclusion.Denoiser",
    "r.AmbientOcclusion.Denoiser.TemporalAccumulation",
    "r.GlobalIllumination.Denoiser.TemporalAccumulation",
    "r.Reflections.Denoiser.TemporalAccumulation",
    "r.Shadow.Denoiser.TemporalAccumulation",
};

}  // namespace

std::span<const char* const> InertConsoleVariableNames() { return InertNames; }

void RegisterInertConsoleVariables() {
  static std::once_flag Once;
  std::call_once(Once, [] {
    IConsoleManager& Manager = IConsoleManager::Get();
    // A name that already has a variable is skipped, so an earlier registration is left as it was.
    for (const char* Name : InertNames)
      if (!Manager.FindConsoleVariable(Name))
        Manager.RegisterConsoleVariable(Name, 0.0f,
                                        "Accepted from render configurations; has no effect on the CPU renderers.");
  });
}

}  // namespace kelvo::renderer
