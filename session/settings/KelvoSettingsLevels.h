#pragma once
// FKelvoSettingsLevels: the five settings levels and their composite. A
// level is created empty on first access and is read-only unless it is the
// user's; the composite overlays the levels from lowest to highest over the
// neutral base. The hub owns one and applies what the composite says.

#include "engine/core/Map.h"
#include "session/KelvoSettings.h"
#include "session/KelvoTypes.h"

class FKelvoSettingsLevels {
 public:
  // The level's record, created when absent, read-only unless it is the user level.
  FKelvoSettings& Access(ESettingsLevelEnum Level);
  bool Has(ESettingsLevelEnum Level) const { return Levels.Contains(Level); }
  // Null when the level was never reached.
  const FKelvoSettings* Find(ESettingsLevelEnum Level) const { return Levels.Find(Level); }
  FKelvoSettings* Find(ESettingsLevelEnum Level) { return Levels.Find(Level); }
  // Sign-out: the next user starts from no level at all.
  void Clear() { Levels.Empty(); }

  // Rebuilds the composite. When bUseUpOneShots, this composition is the one
  // that acts: the settings file's scalars and the whole command-line level
  // are used up by it (the settings file's maps stay).
  const FKelvoSettings& Recompose(bool bUseUpOneShots);
  const FKelvoSettings& GetComposite() const { return Composite; }
  // What is shown when the composed scene or HDR row cannot be: the
  // composite records the fallback, the levels keep the choice.
  void ShowScene(FName SceneRowName) { Composite.CurrentScene = SceneRowName; }
  void ShowHdr(FName HdrRowID) { Composite.CurrentHDR = HdrRowID; }

 private:
  TMap<ESettingsLevelEnum, FKelvoSettings> Levels;
  FKelvoSettings Composite{FKelvoSettings::Neutral()};
};
