/*
 * Guards a panel's activation with one flag, so repeated calls run the activation or deactivation
 * event once per switch. The native bodies are registered under the event names, and the switch
 * calls them by name.
 */
#include "lookdev_ui/panels/SettingsBase.h"

KELVO_IMPLEMENT_CLASS(USettingsBase, "SettingsBase", "/Script/KELVO")

void USettingsBase::RegisterFunctions(UClass& Class) {
  Class.AddFunction<void(UObject*)>(ConstructActiveSettingEvent, [](UObject* Self) {
    static_cast<USettingsBase*>(Self)->ConstructActiveSetting_Implementation();
  });
  Class.AddFunction<void(UObject*)>(DestructActiveSettingEvent, [](UObject* Self) {
    static_cast<USettingsBase*>(Self)->DestructActiveSetting_Implementation();
  });
  Class.AddMemberFunction("ConstructSetting", &USettingsBase::ConstructSetting);
  Class.AddMemberFunction("DestructSetting", &USettingsBase::DestructSetting);
  Class.AddMemberFunction("GetIsActiveSetting", &USettingsBase::GetIsActiveSetting);
}

void USettingsBase::ConstructSetting() {
  if (bIsActiveSetting) return;
  CallFunctionByName<void()>(ConstructActiveSettingEvent);
  // Set after the event, so a handler still reads the panel as inactive; during deactivation it
  // still reads active.
  bIsActiveSetting = true;
}

void USettingsBase::DestructSetting() {
  if (!bIsActiveSetting) return;
  CallFunctionByName<void()>(DestructActiveSettingEvent);
  bIsActiveSetting = false;
}

void USettingsBase::NativeDestruct() {
  if (bIsActiveSetting) DestructSetting();
  Super::NativeDestruct();
}
