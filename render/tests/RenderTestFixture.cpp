/*
 * Registers the game mode class that the render test fixture starts its engine with.
 */
#include "render/tests/RenderTestFixture.h"

KELVO_IMPLEMENT_CLASS(ARenderTestGameMode, "RenderTestGameMode", "/Script/KELVOTests")
