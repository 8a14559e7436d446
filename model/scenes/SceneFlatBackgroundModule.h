#pragma once
// The Scene_FlatBackground module: the native base of the flat-background scene's level script. No
// start-up or shut-down work; its class registers in "/Script/Scene_FlatBackground".

#include "engine/framework/Module.h"

class FSceneFlatBackgroundModule final : public FDefaultModuleImpl {};

KELVO_DECLARE_MODULE(FSceneFlatBackgroundModule)
