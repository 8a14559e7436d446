#include "session/presets/CameraPreset.h"

KELVO_IMPLEMENT_CLASS(UCameraPreset, "CameraPreset", "/Script/KELVO")
