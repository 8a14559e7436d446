/*
 * Finds the reason a settings file cannot be read by loading it, checking for blank text, parsing
 * it and testing its top level, in that order; the first step to fail supplies the answer.
 */
#include "session/SettingsFileCheck.h"

#include "engine/core/FileHelper.h"
#include "engine/core/FileRead.h"
#include "engine/json/JsonValue.h"

namespace kelvo::session {

FString WhySettingsFileCannotBeRead(const FString& Path) {
  FString Text;
  FString Why;
  if (!kelvo::file::LoadRegularFileToString(Text, Path, FFileHelper::DefaultMaxFileSize, Why)) return Why;
  // Checked before parsing so that a blank file gets its own reason.
  if (kelvo::str::TrimStartAndEnd(Text).empty()) return "it is empty";
  const TSharedPtr<FJsonValue> Root = kelvo::json::Parse(Text);
  if (!Root)
    return kelvo::str::Printf("it is not valid JSON (malformed, cut short or nested deeper than %zu levels)",
                              kelvo::json::MaxNestingDepth);
  if (Root->Type != EJson::Object) return "its top level is not a JSON object";
  return {};
}

}  // namespace kelvo::session
