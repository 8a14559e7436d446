#pragma once

#include "engine/framework/GameInstance.h"

// The hub is this game instance's subsystem; the instance adds nothing of its own.
class UKelvoGameInstance : public UGameInstance {
  KELVO_CLASS(UKelvoGameInstance, UGameInstance)
};
