#pragma once
// USettingsBase: a look-development panel that becomes the active setting
// once per ConstructSetting and stops being it once per DestructSetting. The
// events ConstructActiveSetting and DestructActiveSetting run by name, so a
// content override runs (and reaches the native body only by calling it).

#include "engine/widgets/Widget.h"

class USettingsBase : public UUserWidget {
  KELVO_CLASS(USettingsBase, UUserWidget)

 public:
  static void RegisterFunctions(UClass& Class);

  virtual void ConstructSetting();
  virtual void DestructSetting();
  bool GetIsActiveSetting() const noexcept { return bIsActiveSetting; }

  static constexpr const char* ConstructActiveSettingEvent = "ConstructActiveSetting";
  static constexpr const char* DestructActiveSettingEvent = "DestructActiveSetting";

 protected:
  virtual void ConstructActiveSetting_Implementation() {}
  virtual void DestructActiveSetting_Implementation() {}
  // A panel that leaves the screen while active is deactivated first.
  void NativeDestruct() override;

 private:
  bool bIsActiveSetting = false;
};
