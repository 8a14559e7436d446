#include "content/KelvoContent.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "content/ui/ContentScreens.h"
#include "engine/framework/PackageName.h"

namespace kelvo::content {

namespace {

FString AsFolder(FString Dir) {
  if (!Dir.empty() && Dir.back() != '/') Dir += '/';
  return Dir;
}

// The folder of the running executable, ending with "/"; empty when unknown.
FString ExecutableFolder() {
  std::error_code Error;
  const std::filesystem::path Exe = std::filesystem::read_symlink("/proc/self/exe", Error);
  if (Error || Exe.empty()) return {};
  return AsFolder(Exe.parent_path().string());
}

bool HoldsContent(const FString& Root) {
  std::error_code Error;
  return std::filesystem::is_directory(Root + "Game", Error);
}

}  // namespace

// Env KELVO_CONTENT_DIR; else, beside the executable, ../share/kelvo/content/
// (installed) or content/; else the source tree's content/ (a developer's build).
FString GetContentRoot() {
  if (const char* FromEnv = std::getenv("KELVO_CONTENT_DIR"); FromEnv && *FromEnv) return AsFolder(FromEnv);
  // Installed: <prefix>/bin/kelvo with <prefix>/share/kelvo/content; or content/ beside a moved executable.
  if (const FString Exe = ExecutableFolder(); !Exe.empty()) {
    for (const FString& Candidate : {Exe + "../share/kelvo/content/", Exe + "content/"})
      if (HoldsContent(Candidate)) {
        std::error_code Error;
        const std::filesystem::path Canonical = std::filesystem::weakly_canonical(Candidate, Error);
        return AsFolder(Error ? Candidate : Canonical.string());
      }
  }
  // The developer's build runs from the source tree.
  return AsFolder(KELVO_CONTENT_ROOT);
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
  for (const FString& Pack : Packs)
    FPackageName::RegisterMountPoint("/" + Pack + "/", Root + "Packs/" + Pack + "/Content/");
}

UClass* GameModeClass() { return ABP_KelvoGameMode::StaticClass(); }

}  // namespace kelvo::content
