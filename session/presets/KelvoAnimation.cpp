#include "session/presets/KelvoAnimation.h"

KELVO_IMPLEMENT_CLASS(UKelvoAnimation, "KelvoAnimation", "/Script/KELVO")
