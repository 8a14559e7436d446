/*
 * Defines the console variables that the header declares extern, each with its console name,
 * default value and help text. They have static storage, so static initialisers in other source
 * files must not read them: the order of initialisation between files is not specified. The on/off
 * settings are integers that default to 0, the renderer choice is a string and the interface scale
 * a float.
 */
#include "session/KelvoConsoleVariables.h"

namespace kelvo::cvars {
TAutoConsoleVariable<std::int32_t> ColorSpace("KELVO.ColorSpace", 0, "Index of color space to use. 0 = linear");
TAutoConsoleVariable<std::int32_t> MovieFPS("KELVO.Movie.FPS", 60,
                                            "Defines the frame rate to use when rendering movies.");
TAutoConsoleVariable<std::int32_t> MovieHRes("KELVO.Movie.HRes", 1920,
                                             "Defines the image width to use when rendering movies.");
TAutoConsoleVariable<std::int32_t> MoviePathTracing("KELVO.Movie.PathTracing", 0,
                                                    "Whether or not to use Path Tracing when rendering movies.");
// With the default width this gives 1920 x 1080, a 16:9 picture. Width and height are separate
// variables, so changing one does not adjust the other.
TAutoConsoleVariable<std::int32_t> MovieVRes("KELVO.Movie.VRes", 1080,
                                             "Defines the image height to use when rendering movies.");
TAutoConsoleVariable<FString> Renderer("KELVO.RenderSettings.Renderer", "LOCAL",
                                       "Defines which renderer to use (LOCAL|CLOUD).");
TAutoConsoleVariable<std::int32_t> StillAlpha(
    "KELVO.Still.Alpha", 0, "Whether or not to use custom depth as mask when rendering still images.");
TAutoConsoleVariable<std::int32_t> StillHRes("KELVO.Still.HRes", 3840,
                                             "Defines the image width to use when rendering still images.");
TAutoConsoleVariable<std::int32_t> StillPathTracing("KELVO.Still.PathTracing", 0,
                                                    "Whether or not to use Path Tracing when rendering still images.");
TAutoConsoleVariable<std::int32_t> StillVRes("KELVO.Still.VRes", 2160,
                                             "Defines the image height to use when rendering still images.");
TAutoConsoleVariable<float> UIScale("KELVO.UIScale", 1.0f, "Defines ApplicationScale in UserInterfaceSettings");
}  // namespace kelvo::cvars
