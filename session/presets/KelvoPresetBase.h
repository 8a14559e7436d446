#pragma once
// UKelvoPresetBase: what camera presets, animations and light rigs share.

#include "engine/object/Object.h"

class UKelvoPresetBase : public UObject {
  KELVO_CLASS(UKelvoPresetBase, UObject)
};
