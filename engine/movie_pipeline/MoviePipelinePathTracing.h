#pragma once
// Whether the path-traced pass can render here: the build has the path tracer
// and its Embree device opens. Kept apart from the passes so that callers
// asking only this need none of the renderer's headers.

bool IsMoviePipelinePathTracerAvailable();
