/*
 * Decides by path text alone, without touching the disk, whether a file lies below the model's
 * folder, and names it relative to that folder. Recording opened files and accepting textures both
 * rest on this one test.
 */
#include "model/assimp/AssimpModelFiles.h"

#include <filesystem>

namespace kelvo::assimpimport {

namespace {

// Windows exporters write "\" between folders.
std::filesystem::path Normalised(FString Path) {
  for (char& C : Path)
    if (C == '\\') C = '/';
  return std::filesystem::path(Path).lexically_normal();
}

}  // namespace

FString PathBelowModelFolder(const FString& ModelFile, const FString& Path) {
  if (Path.empty()) return FString();
  const std::filesystem::path Folder = Normalised(ModelFile).parent_path();
  std::filesystem::path Full = Normalised(Path);
  // For /m/car.obj, "tex\a.png" becomes /m/tex/a.png and returns "/tex/a.png", while "../b.png"
  // becomes /b.png and returns an empty string.
  if (Full.is_relative()) Full = (Folder / Full).lexically_normal();
  const std::filesystem::path Below = Full.lexically_relative(Folder);
  if (Below.empty() || Below == "." || *Below.begin() == "..") return FString();
  return '/' + Below.generic_string();
}

void RecordOpenedFile(const FString& ModelFile, const FString& Path, std::vector<FString>& Opened) {
  if (Path == ModelFile || Normalised(Path) == Normalised(ModelFile)) return;
  const FString Name = PathBelowModelFolder(ModelFile, Path);
  if (Name.empty()) return;
  // Names differing only in letter case count as one file; the first spelling stays.
  for (const FString& Existing : Opened)
    if (kelvo::str::EqualsIgnoreCase(Existing, Name)) return;
  Opened.push_back(Name);
}

bool IsTextureFileInModelTree(const FString& ModelFile, const FString& TexturePath) {
  if (TexturePath.empty() || TexturePath.front() == '*') return false;
  return !PathBelowModelFolder(ModelFile, TexturePath).empty();
}

}  // namespace kelvo::assimpimport
