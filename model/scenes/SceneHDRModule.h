#pragma once
// The Scene_HDR module: the native base of the HDR scene's level script. No
// start-up or shut-down work; its class registers in "/Script/Scene_HDR".

#include "engine/framework/Module.h"

class FSceneHDRModule final : public FDefaultModuleImpl {};

KELVO_DECLARE_MODULE(FSceneHDRModule)
