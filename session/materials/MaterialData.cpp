#include "session/materials/MaterialData.h"

KELVO_IMPLEMENT_CLASS(UMaterialData, "MaterialData", "/Script/KELVO")
