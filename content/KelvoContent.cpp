#include "content/KelvoContent.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "content/ui/ContentScreens.h"
#include "engine/framework/PackageName.h"

namespace kelvo::content {

FString GetContentRoot() {
  const char* FromEnv = std::getenv("KELVO_CONTENT_DIR");
  FString Root = (FromEnv && *FromEnv) ? FString(FromEnv) : FString(KELVO_CONTENT_ROOT);
  if (!Root.empty() && Root.back() != '/') Root += '/';
  return Root;
}

void RegisterContent() {
  const FString Root = GetContentRoot();
  FPackageName::RegisterMountPoint("/Game/", Root + "Game/");
  // Each folder under Packs/ is a content pack mounted at "/<PackId>/".
  std::vector<FString> Packs;
  std::error_code Error;
  for (const auto& Entry : std::filesystem::directory_iterator(Root + "Packs", Error))
    if (Entry.is_directory(Error)) Packs.push_back(Entry.path().filename().string());
  std::sort(Packs.begin(), Packs.end());
  for (const FString& Pack : Packs) FPackageName::RegisterMountPoint("/" + Pack + "/", Root + "Packs/" + Pack + "/Content/");
}

UClass* GameModeClass() { return ABP_KelvoGameMode::StaticClass(); }

}  // namespace kelvo::content
