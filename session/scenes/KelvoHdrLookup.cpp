/*
 * Reaches the HDR lookup through the game instance's UKelvoSubsystem; a null game instance gives
 * null.
 */
#include "session/scenes/KelvoHdrLookup.h"

#include "engine/framework/GameInstance.h"
#include "session/KelvoSubsystem.h"

IKelvoHdrLookup* FindHdrLookup(UGameInstance* GameInstance) {
  return GameInstance ? GameInstance->GetSubsystem<UKelvoSubsystem>() : nullptr;
}
