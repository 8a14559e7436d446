#include "session/presets/KelvoLightRig.h"

KELVO_IMPLEMENT_CLASS(UKelvoLightRig, "KelvoLightRig", "/Script/KELVO")
