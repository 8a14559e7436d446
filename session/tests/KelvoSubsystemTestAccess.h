#pragma once
// Tests set up states that no single hub operation makes (a token held
// before a sign-in, a settings-file uid without a settings file, levels
// emptied between cases); this reaches the hub's parts for them. Test code
// only.

#include "session/KelvoSubsystem.h"

struct FKelvoSubsystemTestAccess {
  static FKelvoSignInState& SignIn(UKelvoSubsystem& Hub) { return Hub.SignInState; }
  static FString& UserID(UKelvoSubsystem& Hub) { return Hub.SignInState.UserID; }
  static bool& FullySignedIn(UKelvoSubsystem& Hub) { return Hub.SignInState.bFullySignedIn; }
  static FKelvoSettingsLevels& SettingsLevels(UKelvoSubsystem& Hub) { return Hub.SettingsLevels; }
  static FKelvoPackRows& PackRows(UKelvoSubsystem& Hub) { return Hub.PackRows; }
  static TOptional<FString>& SettingsFileUID(UKelvoSubsystem& Hub) { return Hub.SignInState.SettingsFileUID; }
};
