#pragma once
// UKelvoLightRig: a set of lights placed around the subject.

#include "session/presets/KelvoPresetBase.h"

class UKelvoLightRig : public UKelvoPresetBase {
  KELVO_CLASS(UKelvoLightRig, UKelvoPresetBase)
};
