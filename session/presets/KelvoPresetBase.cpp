/*
 * Registers the preset base class under its script path.
 */
#include "session/presets/KelvoPresetBase.h"

KELVO_IMPLEMENT_CLASS(UKelvoPresetBase, "KelvoPresetBase", "/Script/KELVO")
