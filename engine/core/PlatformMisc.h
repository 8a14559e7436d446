#pragma once
// FPlatformMisc: small facts about the machine and the user account.

#include "engine/core/String.h"

struct FPlatformMisc {
  // This machine's id for the current user: 32 lower-case hexadecimal digits,
  // made at random the first time and kept in the per-user settings file
  // (GGameUserSettingsIni, section "Platform"). Empty when it cannot be kept.
  static FString GetLoginId();
};
