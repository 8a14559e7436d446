/*
 * Turns the JSON of a material row into an FMaterialRow, and rejects the row when either field
 * cannot be read.
 */
#include "session/materials/MaterialRow.h"

#include "engine/image/Material.h"
#include "session/scenes/RowFields.h"

namespace {

bool ReadMaterialRow(FMaterialRow& Row, const FJsonObject& Json) {
  FString Material;
  if (!kelvo::rows::ReadText(Json, "Label", Row.Label) || !kelvo::rows::ReadStringOrNull(Json, "Material", Material))
    return false;
  // Stores the path only; nothing is loaded here.
  Row.Material = FSoftObjectPath(Material);
  return true;
}

}  // namespace

KELVO_IMPLEMENT_ROW_STRUCT(FMaterialRow, "MaterialRow", FTableRowBase, &ReadMaterialRow)
