#pragma once
// FLightType: one row of the light-type table, "/Game/Lights/LightTypeTable".
// The row name is the light type's id, which a rig's light entry stores as "Type".
//
// Row JSON: {"Name": "<row>", "DisplayName": "<text>", "Class": "<class path>"};
// without "DisplayName" the display name is the row name.

#include "engine/core/Name.h"
#include "engine/framework/ScriptStruct.h"
#include "engine/framework/SoftObjectPath.h"

class AKelvoLight;

struct FLightType : FTableRowBase {
  KELVO_ROW_STRUCT()

  FText Name;
  // The actor class spawned for a light of this type; resolves to null unless
  // it is AKelvoLight or derived from it.
  TSoftClassPtr<AKelvoLight> Class;
};
