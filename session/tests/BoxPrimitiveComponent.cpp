/*
 * Registers the box component's class under the tests' script package.
 */
#include "session/tests/BoxPrimitiveComponent.h"

KELVO_IMPLEMENT_CLASS(UBoxPrimitiveComponent, "BoxPrimitiveComponent", "/Script/KELVOTests")
