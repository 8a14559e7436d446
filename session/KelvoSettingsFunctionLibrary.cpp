/*
 * Gives content scripts plain-string access to the name and model file of a settings record, both
 * as static functions and by name on the class. The getters turn an unset field into a fallback
 * string, so a caller cannot tell an unset model file from an empty one.
 */
#include "session/KelvoSettingsFunctionLibrary.h"

#include <utility>

KELVO_IMPLEMENT_CLASS(UKelvoSettingsFunctionLibrary, "KelvoSettingsFunctionLibrary", "/Script/KELVO")

FString UKelvoSettingsFunctionLibrary::GetKelvoSettingName(const FKelvoSettings& KelvoSetting) {
  // Only an unset name gives the placeholder; a name set to "" comes back as "".
  return KelvoSetting.Name.value_or("Setting Name");
}

FString UKelvoSettingsFunctionLibrary::GetStartupModelFileName(const FKelvoSettings& KelvoSetting) {
  return KelvoSetting.ModelFile.value_or(FString());
}

void UKelvoSettingsFunctionLibrary::SetKelvoSettingName(FKelvoSettings& KelvoSetting, FString Name) {
  // Assigning always leaves the field set, so this cannot return a record to having no name.
  KelvoSetting.Name = std::move(Name);
}

void UKelvoSettingsFunctionLibrary::RegisterFunctions(UClass& cls) {
  // Static functions: the object they are called on is ignored.
  cls.AddFunction<FString(UObject*, const FKelvoSettings&)>(
      "GetKelvoSettingName", [](UObject*, const FKelvoSettings& s) { return GetKelvoSettingName(s); });
  cls.AddFunction<FString(UObject*, const FKelvoSettings&)>(
      "GetStartupModelFileName", [](UObject*, const FKelvoSettings& s) { return GetStartupModelFileName(s); });
  cls.AddFunction<void(UObject*, FKelvoSettings&, FString)>(
      "SetKelvoSettingName",
      [](UObject*, FKelvoSettings& s, FString name) { SetKelvoSettingName(s, std::move(name)); });
}
