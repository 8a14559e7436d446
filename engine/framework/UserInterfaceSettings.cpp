#include "engine/framework/UserInterfaceSettings.h"

KELVO_IMPLEMENT_CLASS(UUserInterfaceSettings, "UserInterfaceSettings", "/Script/Engine")

UUserInterfaceSettings* UUserInterfaceSettings::GetMutable() {
  // Nothing marks it as garbage, so it lives for the process.
  static UUserInterfaceSettings* Settings = NewObject<UUserInterfaceSettings>(nullptr, FName("UserInterfaceSettings"));
  return Settings;
}
