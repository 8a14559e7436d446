/*
 * Keeps one process-wide settings object behind a weak pointer and makes it on demand.
 */
#include "engine/framework/UserInterfaceSettings.h"

#include "engine/object/WeakObjectPtr.h"

KELVO_IMPLEMENT_CLASS(UUserInterfaceSettings, "UserInterfaceSettings", "/Script/Engine")

UUserInterfaceSettings* UUserInterfaceSettings::GetMutable() {
  // Made again when an engine shut-down freed every object.
  static TWeakObjectPtr<UUserInterfaceSettings> Settings;
  if (!Settings.IsValid()) {
    UUserInterfaceSettings* Made = NewObject<UUserInterfaceSettings>(nullptr, FName("UserInterfaceSettings"));
    // The static pointer is weak and keeps nothing alive, so the root set has to.
    Made->AddToRoot();
    Settings = Made;
  }
  return Settings.Get();
}
