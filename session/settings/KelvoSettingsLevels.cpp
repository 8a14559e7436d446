#include "session/settings/KelvoSettingsLevels.h"

FKelvoSettings& FKelvoSettingsLevels::Access(ESettingsLevelEnum Level) {
  FKelvoSettings& Record = Levels.FindOrAdd(Level);
  Record.bReadOnly = Level != ESettingsLevelEnum::SL_User;
  return Record;
}

const FKelvoSettings& FKelvoSettingsLevels::Recompose(bool bUseUpOneShots) {
  Composite = FKelvoSettings::Neutral();
  for (int Index = 0; Index < static_cast<int>(ESettingsLevelEnum::NumLevels); ++Index) {
    const auto Level = static_cast<ESettingsLevelEnum>(Index);
    FKelvoSettings& Record = Access(Level);
    Composite += Record;
    if (!bUseUpOneShots) continue;
    if (Level == ESettingsLevelEnum::SL_SettingsFile) {
      // Scalars of the settings file act on one composition; its maps stay.
      Record.ModelFile.reset();
      Record.CurrentScene.reset();
      Record.CurrentHDR.reset();
      Record.Name.reset();
      Record.CurrentLightRig.reset();
      Record.ShowLights.reset();
      Record.CurrentAnimation.reset();
    } else if (Level == ESettingsLevelEnum::SL_CommandLine) {
      // The command line acts on the first composition only.
      Levels.Remove(Level);
    }
  }
  return Composite;
}
