#include "engine/core/PlatformMisc.h"

#include <random>

#include "engine/core/ConfigCache.h"

namespace {

constexpr const char* kSection = "Platform";
constexpr const char* kKey = "LoginId";

bool IsLoginId(const FString& Text) {
  if (Text.size() != 32) return false;
  for (const char C : Text)
    if (!((C >= '0' && C <= '9') || (C >= 'a' && C <= 'f'))) return false;
  return true;
}

}  // namespace

FString FPlatformMisc::GetLoginId() {
  const FString File = GGameUserSettingsIni();
  FString Stored;
  if (GConfig()->GetString(kSection, kKey, Stored, File) && IsLoginId(Stored)) return Stored;
  // Not derived from anything about the machine, so it tells nothing about it.
  std::random_device Random;
  FString Made;
  for (int Word = 0; Word < 4; ++Word) Made += kelvo::str::Printf("%08x", static_cast<unsigned>(Random()));
  if (!GConfig()->SetString(kSection, kKey, Made, File) || !GConfig()->Flush(false, File)) return {};
  return Made;
}
