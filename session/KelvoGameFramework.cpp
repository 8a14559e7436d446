/*
 * Implements the game instance and game state classes, which add no behaviour.
 */
#include "session/KelvoGameInstance.h"
#include "session/KelvoGameStateBase.h"

KELVO_IMPLEMENT_CLASS(UKelvoGameInstance, "KelvoGameInstance", "/Script/KELVO")
KELVO_IMPLEMENT_CLASS(AKelvoGameStateBase, "KelvoGameStateBase", "/Script/KELVO")
