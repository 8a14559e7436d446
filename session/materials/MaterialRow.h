#pragma once
// A row of a content pack's material table: one library material.
// Table JSON: {"Name": "Opaque", "Label": "Opaque", "Material": "/glTF/Materials/M_Opaque"}

#include "engine/core/Name.h"
#include "engine/framework/ScriptStruct.h"
#include "engine/framework/SoftObjectPath.h"

class UMaterialInterface;

struct FMaterialRow : FTableRowBase {
  KELVO_ROW_STRUCT()

  FText Label;
  // Loaded when first asked for.
  TSoftObjectPtr<UMaterialInterface> Material;
};
