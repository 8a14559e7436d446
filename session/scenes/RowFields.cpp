/*
 * Copies typed fields from a table row's JSON without converting between types. Out is written
 * only after the value has passed its checks, so a refused field leaves it as it was.
 */
#include "session/scenes/RowFields.h"

#include <cmath>
#include <limits>

namespace kelvo::rows {

bool ReadText(const FJsonObject& Json, const FString& Key, FText& Out) {
  const TSharedPtr<FJsonValue> Value = Json.TryGetField(Key);
  if (!Value) return true;
  if (Value->Type != EJson::String) return false;
  Out = FText::FromString(Value->AsString());
  return true;
}

bool ReadStringOrNull(const FJsonObject& Json, const FString& Key, FString& Out) {
  const TSharedPtr<FJsonValue> Value = Json.TryGetField(Key);
  if (!Value) return true;
  // Null clears Out, unlike an absent field, which keeps the earlier value.
  if (Value->Type == EJson::Null) {
    Out.clear();
    return true;
  }
  if (Value->Type != EJson::String) return false;
  Out = Value->AsString();
  return true;
}

bool ReadFloat(const FJsonObject& Json, const FString& Key, float& Out) {
  const TSharedPtr<FJsonValue> Value = Json.TryGetField(Key);
  if (!Value) return true;
  double Number = 0;
  // The type is tested first so that a number written as text is refused, whatever TryGetNumber
  // would accept.
  if (Value->Type != EJson::Number || !Value->TryGetNumber(Number)) return false;
  // Beyond float's range the row is as malformed as with a wrong type.
  if (!std::isfinite(Number) || std::fabs(Number) > std::numeric_limits<float>::max()) return false;
  Out = static_cast<float>(Number);
  return true;
}

}  // namespace kelvo::rows
