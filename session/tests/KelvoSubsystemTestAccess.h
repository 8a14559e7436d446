#pragma once
// Tests set up states that no single hub operation makes (a token held
// before a sign-in, a settings-file uid without a settings file, levels
// emptied between cases, a run mode or current scene set without its
// start-up or composition); this reaches the hub's parts for them. Test,
// fuzz and bench code only.

#include "session/KelvoSubsystem.h"

struct FKelvoSubsystemTestAccess {
  static FKelvoSignInState& SignIn(UKelvoSubsystem& Hub) { return Hub.SignInState; }
  static FString& UserID(UKelvoSubsystem& Hub) { return Hub.SignInState.UserID; }
  static bool& FullySignedIn(UKelvoSubsystem& Hub) { return Hub.SignInState.bFullySignedIn; }
  static FKelvoSettingsLevels& SettingsLevels(UKelvoSubsystem& Hub) { return Hub.SettingsLevels; }
  static FKelvoPackRows& PackRows(UKelvoSubsystem& Hub) { return Hub.PackRows; }
  static TOptional<FString>& SettingsFileUID(UKelvoSubsystem& Hub) { return Hub.SignInState.SettingsFileUID; }
  static void SetAutomated(UKelvoSubsystem& Hub, bool bAutomated) { Hub.RunMode.bAutomated = bAutomated; }
  static void SetCloudMachine(UKelvoSubsystem& Hub, bool bCloud) { Hub.RunMode.bCloudMachine = bCloud; }
  static void SetAutomatedRenderingStarted(UKelvoSubsystem& Hub, bool bStarted) {
    Hub.bAutomatedRenderingStarted = bStarted;
  }
  static void SetCurrentSceneRowName(UKelvoSubsystem& Hub, FName Row) { Hub.CurrentSceneRowName = Row; }
  static void SetCurrentHdrRowID(UKelvoSubsystem& Hub, FName Row) { Hub.CurrentHdrRowID = Row; }
  static void SetCurrentSceneLevel(UKelvoSubsystem& Hub, ULevelStreaming* Level) { Hub.CurrentSceneLevel = Level; }
};
