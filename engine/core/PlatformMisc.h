#pragma once
// FPlatformMisc: small facts about the machine and the user account.

#include "engine/core/String.h"

struct FPlatformMisc {
  // This machine's id for the current user: 32 lower-case hexadecimal digits,
  // made at random the first time (or taken over from the saved folder's
  // GGameUserSettingsIni, where older versions kept it) and kept in
  // PerUserConfigDir() + "Machine.ini", section "Platform", so that every
  // saved folder of this user presents the same machine. Empty when it cannot be kept.
  static FString GetLoginId();
  // The user's configuration folder of the program, outside any saved folder,
  // ending with "/": $KELVO_USER_CONFIG_DIR, else $XDG_CONFIG_HOME/kelvo/, else
  // ~/.config/kelvo/; empty without any of them.
  static FString PerUserConfigDir();
};
