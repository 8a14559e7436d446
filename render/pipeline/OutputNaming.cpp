/*
 * Builds and checks output paths. Numbers and ids become name parts, JoinOutputPath puts a name
 * format under a folder, ConfineToFolder rejects a result outside its folder, and FindWritableName
 * steps through candidates until one is free. Nothing is remembered between calls, and a name
 * found free is not reserved.
 */
#include "render/pipeline/OutputNaming.h"

#include <filesystem>
#include <system_error>

#include "engine/core/FileManager.h"
#include "engine/core/Paths.h"

namespace kelvo::render {

FString FrameNumberText(int32 Number, int32 ZeroPad) {
  const int32 Width = Number < 0 ? ZeroPad + 1 : ZeroPad;
  // A negative width is raised to 0 because printf would read it as a request for left alignment.
  return kelvo::str::Printf("%0*d", Width < 0 ? 0 : Width, Number);
}

FString SanitizeNameToken(std::string_view Token) {
  FString Out;
  Out.reserve(Token.size());
  for (const char C : Token)
    if (C != '/' && C != '\\' && C != ':') Out.push_back(C);
  // Searching afresh after each erased dot shrinks a run to one: "a...b" becomes "a..b", then
  // "a.b". This has to follow the removal of separators, which can bring dots together, as in
  // "./.".
  for (std::size_t At = Out.find(".."); At != FString::npos; At = Out.find("..")) Out.erase(At, 1);
  return Out;
}

FString ModelToken(std::string_view ModelFileName) {
  return SanitizeNameToken(FPaths::GetBaseFilename(FPaths::GetNormalizedFilename(ModelFileName)));
}

FString SceneToken(std::string_view SceneId) {
  // Only the first colon splits; later ones are dropped by the sanitizing, so "a:b:c" gives "bc".
  const std::size_t Colon = SceneId.find(':');
  return Colon == std::string_view::npos ? FString() : SanitizeNameToken(SceneId.substr(Colon + 1));
}

FString LightingToken(std::string_view LightingId) {
  return LightingId.empty() ? FString("NoLights") : SanitizeNameToken(LightingId);
}

FString ViewPresetToken(std::string_view ViewPresetName) { return SanitizeNameToken(ViewPresetName); }

FString JoinOutputPath(const FString& Directory, const FString& Format) {
  if (Directory.empty()) {
    // A leading "/" of the format would otherwise climb to the root.
    const std::size_t First = Format.find_first_not_of("/\\");
    return First == FString::npos ? FString() : Format.substr(First);
  }
  const bool bDirectoryEnds = Directory.back() == '/' || Directory.back() == '\\';
  const bool bFormatStarts = !Format.empty() && Format.front() == '/';
  return Directory + (bDirectoryEnds || bFormatStarts ? "" : "/") + Format;
}

FString OutputBaseFolder() {
  FString Folder = FPaths::ConvertRelativePathToFull(FString("."));
  if (Folder.empty() || Folder.back() != '/') Folder += '/';
  return Folder;
}

FString ConfineToFolder(const FString& Path, const FString& Folder) {
  // Trailing slashes come off the root so that the character right after it can be tested as the
  // folder boundary.
  FString Root = FPaths::ConvertRelativePathToFull(OutputBaseFolder(), Folder);
  while (Root.size() > 1 && Root.back() == '/') Root.pop_back();
  const FString Full = FPaths::ConvertRelativePathToFull(OutputBaseFolder(), Path);
  const bool bRoot = Root == "/";
  if (!Full.starts_with(Root) || Full.size() <= Root.size()) return {};
  // A shared prefix is not enough: with root "/out", "/output/a" has "p" at this position and is
  // refused, while "/out/a" has the slash. For root "/" the slash is already part of the prefix.
  if (!bRoot && Full[Root.size()] != '/') return {};
  return Full;
}

std::optional<std::uint64_t> QueryFreeSpace(const FString& Path) {
  std::error_code Error;
  std::filesystem::path Probe = std::filesystem::absolute(std::filesystem::path(Path), Error);
  if (Error) return std::nullopt;
  // The output folder may not exist yet; its nearest existing parent is on the same disk.
  while (!Probe.empty() && !std::filesystem::exists(Probe, Error)) {
    // A filesystem root is its own parent, so without this stop the loop would never end.
    if (Probe == Probe.parent_path()) return std::nullopt;
    Probe = Probe.parent_path();
  }
  const std::filesystem::space_info Space = std::filesystem::space(Probe, Error);
  // The standard library reports an unknown amount as -1 converted to uintmax_t, which would
  // otherwise pass for a huge free space.
  if (Error || Space.available == static_cast<std::uintmax_t>(-1)) return std::nullopt;
  return static_cast<std::uint64_t>(Space.available);
}

bool HasRoomForOutput(const FString& Path, const FFreeSpaceQuery& FreeSpace) {
  if (!FreeSpace) return true;
  const std::optional<std::uint64_t> Free = FreeSpace(Path);
  return !Free || *Free > MinFreeOutputBytes;
}

bool CanWriteToFile(const FString& Path, bool bOverwriteExisting, const FFreeSpaceQuery& FreeSpace) {
  if (!HasRoomForOutput(Path, FreeSpace)) return false;
  // Size -1 stands for no file; any other size, 0 included, counts as taken.
  return bOverwriteExisting || IFileManager::Get().FileSize(Path) == -1;
}

FString FindWritableName(const FString& First, const std::function<FString(int32 N)>& Candidate,
                         bool bOverwriteExisting, const FFreeSpaceQuery& FreeSpace) {
  FString Current = First;
  // Every candidate lies on the same disk: when it is full, no other name helps.
  if (!HasRoomForOutput(Current, FreeSpace)) return Current;
  if (bOverwriteExisting || IFileManager::Get().FileSize(Current) == -1) return Current;
  for (int32 N = 2; N <= MaxDuplicateNumber; ++N) {
    FString Next = Candidate(N);
    if (Next == Current) return Current;
    Current = std::move(Next);
    if (CanWriteToFile(Current, bOverwriteExisting, FreeSpace)) return Current;
  }
  // Reached when every number was taken, so the answer is not writable here. As with a full disk,
  // a caller that needs certainty has to ask CanWriteToFile.
  return Current;
}

}  // namespace kelvo::render
