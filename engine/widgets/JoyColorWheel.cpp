/*
 * Supplies the class macro for UJoyColorWheel, whose methods are inline.
 */
#include "engine/widgets/JoyColorWheel.h"

KELVO_IMPLEMENT_CLASS(UJoyColorWheel, "JoyColorWheel", "/Script/VictoryUMG")
