/*
 * Places the colourway file beside its model, reads and writes it, and translates texture paths
 * between the form stored in it and real files. MakeStoredTexturePath is used on the way out and
 * ResolveStoredTexturePath on the way in, which hands relative paths to
 * ResolveConfinedTexturePath. Containment is checked twice, first on the text of the path and then
 * with links resolved.
 */
#include "model/colorways/ColorwayFile.h"

#include <filesystem>
#include <system_error>

#include "engine/core/FileHelper.h"
#include "engine/core/Paths.h"
#include "session/Serializer.h"

namespace kelvo::colorways {
namespace {

constexpr const char* ColorwayExtension = ".colorways";

FString WithTrailingSlash(FString Folder) {
  // Without the slash, the prefix "/models/car" would also match "/models/carpet/rug.png".
  if (Folder.empty() || Folder.back() != '/') Folder += '/';
  return Folder;
}

bool StartsWith(std::string_view Text, std::string_view Prefix) {
  return Text.size() >= Prefix.size() && Text.substr(0, Prefix.size()) == Prefix;
}

// Lexical containment can be fooled by a link inside the folder that points
// out of it; the resolved forms tell.
bool ResolvesInside(const FString& Path, const FString& Folder) {
  std::error_code Error;
  // The weak form also accepts a path whose last parts do not exist yet. An error in resolving
  // either path counts as lying outside.
  const std::filesystem::path RealFolder = std::filesystem::weakly_canonical(std::filesystem::path(Folder), Error);
  if (Error) return false;
  const std::filesystem::path RealPath = std::filesystem::weakly_canonical(std::filesystem::path(Path), Error);
  if (Error) return false;
  const FString FolderText = WithTrailingSlash(RealFolder.generic_string());
  return StartsWith(RealPath.generic_string(), FolderText);
}

}  // namespace

FString GetColorwayFilePath(const FString& ModelFileName) {
  const std::size_t Separator = ModelFileName.find_last_of("/\\");
  const std::size_t NameStart = Separator == FString::npos ? 0 : Separator + 1;
  const std::size_t Dot = ModelFileName.rfind('.');
  // A dot before the file name belongs to a folder: "/a.b/car" becomes "/a.b/car.colorways", while
  // "/a.b/car.obj" loses its extension first.
  FString Path = Dot == FString::npos || Dot < NameStart ? ModelFileName + ColorwayExtension
                                                         : ModelFileName.substr(0, Dot) + ColorwayExtension;
  // A model that is itself named *.colorways keeps its file.
  if (kelvo::str::EqualsIgnoreCase(Path, ModelFileName)) Path = ModelFileName + ColorwayExtension;
  return Path;
}

bool ReadColorwayFile(USerializer& Serializer, const FString& Path) {
  FString Text;
  if (!FFileHelper::LoadFileToString(Text, Path, MaxColorwayFileBytes)) return false;
  return Serializer.LoadFromString(Text);
}

bool WriteColorwayFile(const USerializer& Serializer, const FString& Path) {
  return FFileHelper::SaveStringToFile(Serializer.ToString(), Path, EEncodingOptions::AutoDetect);
}

FString MakeStoredTexturePath(const FString& CacheKey, const FString& ModelFolder) {
  if (ModelFolder.empty() || !FPaths::FileExists(CacheKey)) return CacheKey;
  const FString Full = FPaths::ConvertRelativePathToFull(CacheKey);
  const FString Folder = WithTrailingSlash(FPaths::ConvertRelativePathToFull(ModelFolder));
  // A file picked from elsewhere is read back from where it is.
  if (!StartsWith(Full, Folder) || !ResolvesInside(Full, Folder)) return Full;
  FString Relative = Full;
  if (!FPaths::MakePathRelativeTo(Relative, Folder)) return Full;
  return Relative;
}

FString ResolveConfinedTexturePath(const FString& StoredPath, const FString& ModelFolder) {
  if (StoredPath.empty() || ModelFolder.empty() || !FPaths::IsRelative(StoredPath)) return {};
  const FString Folder = WithTrailingSlash(FPaths::ConvertRelativePathToFull(ModelFolder));
  const FString Full = FPaths::ConvertRelativePathToFull(Folder, StoredPath);
  // Equal length means that the path leads back to the folder itself, as "tex/.." can, and so
  // names no file in it.
  if (!StartsWith(Full, Folder) || Full.size() == Folder.size()) return {};
  if (!ResolvesInside(Full, Folder)) return {};
  return Full;
}

FString ResolveStoredTexturePath(const FString& StoredPath, const FString& ModelFolder) {
  if (StoredPath.empty()) return {};
  if (FPaths::IsRelative(StoredPath)) return ResolveConfinedTexturePath(StoredPath, ModelFolder);
  std::error_code Error;
  const std::filesystem::path Path(StoredPath);
  // The type is checked before the size, since a size has meaning only for a regular file. A file
  // of exactly the limit is still accepted.
  if (!std::filesystem::is_regular_file(Path, Error) || Error) return {};
  const std::uintmax_t Size = std::filesystem::file_size(Path, Error);
  if (Error || Size > MaxOutsideTextureBytes) return {};
  return StoredPath;
}

}  // namespace kelvo::colorways
