#pragma once
// Field readers for the content packs' table rows. Each leaves the value as it
// is when the field is absent and returns false only when the field is there
// with the wrong type, so a malformed row is refused rather than half read.

#include "engine/core/Name.h"
#include "engine/json/JsonValue.h"

namespace kelvo::rows {
bool ReadText(const FJsonObject& Json, const FString& Key, FText& Out);
// A string, or null for none.
bool ReadStringOrNull(const FJsonObject& Json, const FString& Key, FString& Out);
bool ReadFloat(const FJsonObject& Json, const FString& Key, float& Out);
}  // namespace kelvo::rows
