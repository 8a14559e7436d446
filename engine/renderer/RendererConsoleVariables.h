#pragma once
// Console variables that render configurations set for a GPU renderer (the
// render-fence timeout, hardware ray tracing, Lumen, the denoisers). The CPU
// renderers have no such switches: shadows are always ray-cast. The variables
// are registered so that a configuration setting them is accepted quietly;
// their values change nothing. ("r.DiffuseIndirect.Denoiser" is not among
// them: the path-traced pass reads it to switch its denoiser.)

#include <span>

namespace kelvo::renderer {

// Registers every name of InertConsoleVariableNames once; later calls do nothing.
void RegisterInertConsoleVariables();

std::span<const char* const> InertConsoleVariableNames();

}  // namespace kelvo::renderer
