#pragma once
// The KELVO console variables. They pass render and display settings between
// the content and native code.

#include "engine/core/ConsoleManager.h"

namespace kelvo::cvars {
extern TAutoConsoleVariable<std::int32_t> ColorSpace;
extern TAutoConsoleVariable<std::int32_t> MovieFPS;
extern TAutoConsoleVariable<std::int32_t> MovieHRes;
extern TAutoConsoleVariable<std::int32_t> MoviePathTracing;
extern TAutoConsoleVariable<std::int32_t> MovieVRes;
extern TAutoConsoleVariable<FString> Renderer;
extern TAutoConsoleVariable<std::int32_t> StillAlpha;
extern TAutoConsoleVariable<std::int32_t> StillHRes;
extern TAutoConsoleVariable<std::int32_t> StillPathTracing;
extern TAutoConsoleVariable<std::int32_t> StillVRes;
extern TAutoConsoleVariable<float> UIScale;
}  // namespace kelvo::cvars
