#pragma once
// UKelvoAnimation: a camera animation.

#include "session/presets/KelvoPresetBase.h"

class UKelvoAnimation : public UKelvoPresetBase {
  KELVO_CLASS(UKelvoAnimation, UKelvoPresetBase)
};
