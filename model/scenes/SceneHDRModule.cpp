/*
 * Registers the HDR scene's module under the name the module manager finds it by.
 */
#include "model/scenes/SceneHDRModule.h"

KELVO_IMPLEMENT_MODULE(FSceneHDRModule, "Scene_HDR")
