#pragma once
// Settings-record helpers for content scripts, also callable by name on the
// class.

#include "engine/core/String.h"
#include "engine/object/Object.h"
#include "session/KelvoSettings.h"

class UKelvoSettingsFunctionLibrary : public UObject {
  KELVO_CLASS(UKelvoSettingsFunctionLibrary, UObject)

 public:
  // The record's name, or "Setting Name" when it has none.
  static FString GetKelvoSettingName(const FKelvoSettings& KelvoSetting);
  // The model file, or "" when unset.
  static FString GetStartupModelFileName(const FKelvoSettings& KelvoSetting);
  // Sets the name, also to an empty one.
  static void SetKelvoSettingName(FKelvoSettings& KelvoSetting, FString Name);

  static void RegisterFunctions(UClass& cls);
};
