/*
 * Turns the JSON of a light-type row into an FLightType; a field that is absent leaves its member
 * unset and does not reject the row.
 */
#include "session/lights/LightType.h"

#include "session/lights/KelvoLight.h"

namespace {

bool ReadLightType(FLightType& Row, const FJsonObject& Json) {
  FString Text;
  // The order matters: "Name" is read only when "DisplayName" gave nothing.
  if (Json.TryGetStringField("DisplayName", Text) || Json.TryGetStringField("Name", Text))
    Row.Name = FText::FromString(std::move(Text));
  FString ClassPath;
  if (Json.TryGetStringField("Class", ClassPath)) Row.Class = TSoftClassPtr<AKelvoLight>(ClassPath);
  return true;
}

}  // namespace

KELVO_IMPLEMENT_ROW_STRUCT(FLightType, "LightType", FTableRowBase, &ReadLightType)
