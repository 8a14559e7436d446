#include "session/scenes/SceneRows.h"

#include "engine/core/String.h"
#include "engine/framework/AssetLoading.h"
#include "engine/framework/World.h"
#include "engine/image/Texture.h"
#include "session/scenes/RowFields.h"

namespace {

bool ReadSceneRow(FSceneRow& Row, const FJsonObject& Json) {
  FString World;
  if (!kelvo::rows::ReadText(Json, "Label", Row.Label) || !kelvo::rows::ReadStringOrNull(Json, "World", World))
    return false;
  // Only the path: the level loads when the scene is shown.
  Row.World = FSoftObjectPath(World);
  return true;
}

bool ReadHdrRow(FHdrRow& Row, const FJsonObject& Json) {
  FString Cube;
  if (!kelvo::rows::ReadText(Json, "Label", Row.Label) || !kelvo::rows::ReadStringOrNull(Json, "TextureCube", Cube) ||
      !kelvo::rows::ReadFloat(Json, "Intensity", Row.Intensity) ||
      !kelvo::rows::ReadFloat(Json, "Height", Row.Height) || !kelvo::rows::ReadFloat(Json, "Rotation", Row.Rotation))
    return false;
  if (const TSharedPtr<FJsonValue> Geometry = Json.TryGetField("GeometryType")) {
    if (Geometry->Type != EJson::String || !kelvo::scenes::ParseGeometryType(Geometry->AsString(), Row.GeometryType))
      return false;
  }
  // The cube is a hard reference of the row: it loads with the table. A cube
  // that does not load leaves the row without one.
  Row.TextureCube = Cube.empty() ? nullptr : LoadObject<UTextureCube>(Cube);
  return true;
}

}  // namespace

KELVO_IMPLEMENT_ROW_STRUCT(FSceneRow, "SceneRow", FTableRowBase, &ReadSceneRow)
KELVO_IMPLEMENT_ROW_STRUCT(FHdrRow, "HdrRow", FTableRowBase, &ReadHdrRow)

namespace kelvo::scenes {

bool ParseGeometryType(const FString& Text, EHDRGeometryType& Out) {
  struct FEntry {
    const char* Name;
    EHDRGeometryType Type;
  };
  static constexpr FEntry Entries[] = {
      {"Dome", EHDRGeometryType::Dome}, {"Box", EHDRGeometryType::Box}, {"BoxSharp", EHDRGeometryType::BoxSharp}};
  for (const FEntry& Entry : Entries)
    if (kelvo::str::EqualsIgnoreCase(Text, Entry.Name)) {
      Out = Entry.Type;
      return true;
    }
  return false;
}

}  // namespace kelvo::scenes
