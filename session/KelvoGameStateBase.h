/*
 * A game state class that adds nothing to its base.
 */
#pragma once

#include "engine/framework/GameMode.h"

class AKelvoGameStateBase : public AGameStateBase {
  KELVO_CLASS(AKelvoGameStateBase, AGameStateBase)
};
