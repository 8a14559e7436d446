// The game mode's answer to the hub's SaveSettings event: the profile save
// action, started with the hub of its world.

#include "cloud/account/KelvoSaveSettings.h"
#include "content/ui/ContentScreens.h"
#include "session/KelvoSubsystem.h"

void ABP_KelvoGameMode::RegisterFunctions(UClass& Class) {
  Class.AddMemberFunction("SaveSettings", &ABP_KelvoGameMode::OnSaveSettings);
}

void ABP_KelvoGameMode::OnSaveSettings() {
  if (UKelvoSubsystem* Hub = UKelvoSubsystem::Get(this)) UKelvoSaveSettings::KelvoSaveSettings(Hub)->Activate();
}
