/*
 * Registers the flat-background scene's module under the name the module manager finds it by.
 */
#include "model/scenes/SceneFlatBackgroundModule.h"

KELVO_IMPLEMENT_MODULE(FSceneFlatBackgroundModule, "Scene_FlatBackground")
