#pragma once
// UCameraPreset: a saved camera state.

#include "session/presets/KelvoPresetBase.h"

class UCameraPreset : public UKelvoPresetBase {
  KELVO_CLASS(UCameraPreset, UKelvoPresetBase)
};
