/*
 * Gives the plain level script actor its class name and package.
 */
#include "engine/framework/LevelScriptActor.h"

KELVO_IMPLEMENT_CLASS(ALevelScriptActor, "LevelScriptActor", "/Script/Engine")
