#include "engine/core/PlatformMisc.h"

#include <cstdlib>
#include <random>

#include "engine/core/ConfigCache.h"
#include "engine/core/Paths.h"

namespace {

constexpr const char* kSection = "Platform";
constexpr const char* kKey = "LoginId";

bool IsLoginId(const FString& Text) {
  if (Text.size() != 32) return false;
  for (const char C : Text)
    if (!((C >= '0' && C <= '9') || (C >= 'a' && C <= 'f'))) return false;
  return true;
}

// An absolute folder ending with "/".
FString AsFolder(const char* Dir) {
  FString Folder = FPaths::ConvertRelativePathToFull(Dir);
  if (Folder.empty() || Folder.back() != '/') Folder += '/';
  return Folder;
}

}  // namespace

FString FPlatformMisc::PerUserConfigDir() {
  if (const char* Dir = std::getenv("KELVO_USER_CONFIG_DIR"); Dir && *Dir) return AsFolder(Dir);
  if (const char* Xdg = std::getenv("XDG_CONFIG_HOME"); Xdg && *Xdg && Xdg[0] == '/') return AsFolder(Xdg) + "kelvo/";
  if (const char* Home = std::getenv("HOME"); Home && *Home) return AsFolder(Home) + ".config/kelvo/";
  return {};
}

FString FPlatformMisc::GetLoginId() {
  const FString Dir = PerUserConfigDir();
  if (Dir.empty()) return {};
  const FString File = Dir + "Machine.ini";
  FString Stored;
  if (GConfig()->GetString(kSection, kKey, Stored, File) && IsLoginId(Stored)) return Stored;
  // An id kept by an older version in the saved folder stays this machine's id.
  FString Made;
  if (!GConfig()->GetString(kSection, kKey, Made, GGameUserSettingsIni()) || !IsLoginId(Made)) {
    // Not derived from anything about the machine, so it tells nothing about it.
    std::random_device Random;
    Made.clear();
    for (int Word = 0; Word < 4; ++Word) Made += kelvo::str::Printf("%08x", static_cast<unsigned>(Random()));
  }
  if (!GConfig()->SetString(kSection, kKey, Made, File) || !GConfig()->Flush(false, File)) return {};
  return Made;
}
