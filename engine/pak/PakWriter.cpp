/*
 * Builds a pack from a folder: it reads the files into a sorted map, adds a registry for each
 * content root that lacks one, writes the manifest and the entries to a zip, and seals that zip if
 * a key is given. ScanContentFolder makes the registry from the JSON files under a root's
 * "Content". The whole folder is held in memory until the zip is written.
 */
#include "engine/pak/PakWriter.h"

#include <minizip/zip.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "engine/json/JsonValue.h"
#include "engine/pak/PakFile.h"

namespace kelvo::pak {

namespace {

namespace fs = std::filesystem;

struct FZipClose {
  // Serves the early error returns; its result is lost, which is why the success path closes the
  // zip by hand.
  void operator()(void* Handle) const noexcept { zipClose(Handle, nullptr); }
};

std::string ReadBytes(const fs::path& File) {
  std::ifstream In(File, std::ios::binary);
  std::stringstream Bytes;
  Bytes << In.rdbuf();
  return Bytes.str();
}

bool AddEntry(zipFile Zip, const FString& Name, const std::string& Bytes) {
  // Left zeroed, so no timestamp from the clock gets into the pack and equal folders can give
  // equal bytes.
  zip_fileinfo Info{};
  if (zipOpenNewFileInZip64(Zip, Name.c_str(), &Info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6, 1) != ZIP_OK)
    return false;
  const bool bWritten =
      Bytes.empty() || zipWriteInFileInZip(Zip, Bytes.data(), static_cast<unsigned>(Bytes.size())) == ZIP_OK;
  // The entry is closed first, even when the write failed.
  return zipCloseFileInZip(Zip) == ZIP_OK && bWritten;
}

}  // namespace

// RootPath must end in a slash, as it is joined directly: "/Forest/" with "Maps/Start.json" gives
// "/Forest/Maps/Start".
FAssetRegistryState ScanContentFolder(const FString& ContentFolder, const FString& RootPath) {
  std::vector<fs::path> Files;
  std::error_code ec;
  for (auto It = fs::recursive_directory_iterator(fs::path(ContentFolder), ec); !ec && It != fs::end(It);
       It.increment(ec))
    if (It->is_regular_file() && It->path().extension() == ".json") Files.push_back(It->path());
  // Directory iteration has no fixed order, so sorting is what makes the registry repeatable.
  std::sort(Files.begin(), Files.end());
  FAssetRegistryState State;
  for (const fs::path& File : Files) {
    const TSharedPtr<FJsonObject> Json = kelvo::json::ParseObject(ReadBytes(File));
    FString Class;
    // Files that do not parse as an object or have no "Class" text are not assets and are left
    // out.
    if (!Json || !Json->TryGetStringField("Class", Class) || Class.empty()) continue;
    const FString Relative = fs::relative(File, fs::path(ContentFolder)).replace_extension().generic_string();
    FAssetData Data;
    Data.ObjectPath = FSoftObjectPath(RootPath + Relative);
    Data.PackageName = FName(RootPath + Relative);
    Data.AssetName = FName(File.stem().string());
    Data.AssetClass = FName(Class);
    State.Assets.push_back(std::move(Data));
  }
  return State;
}

TExpected<void> WritePack(const FString& Folder, const FString& MountPoint, const FString& OutPak,
                          const std::optional<FPackKey>& Key) {
  const fs::path Root(Folder);
  std::error_code ec;
  if (!fs::is_directory(Root, ec)) return Unexpected(EErrorCode::NotFound, "no folder " + Folder);
  std::map<FString, std::string> Entries;  // sorted, so a pack's bytes follow from its folder
  for (auto It = fs::recursive_directory_iterator(Root, ec); !ec && It != fs::end(It); It.increment(ec)) {
    // Tested before is_regular_file, which follows links and would pack a file from outside the
    // folder.
    if (It->is_symlink())
      return Unexpected(EErrorCode::InvalidArgument, "a link in the pack's folder: " + It->path().string());
    if (It->is_regular_file()) Entries[fs::relative(It->path(), Root).generic_string()] = ReadBytes(It->path());
  }
  // An iteration error merely ends the loop, so it has to be caught here or a partial listing
  // would be packed.
  if (ec) return Unexpected(EErrorCode::Io, "cannot list " + Folder);
  // A second manifest would clash with the one written below.
  if (Entries.count(FPakFile::ManifestName))
    return Unexpected(EErrorCode::InvalidArgument, "the folder has its own manifest");
  for (const auto& Entry : fs::directory_iterator(Root, ec)) {
    const FString Name = Entry.path().filename().string();
    if (!Entry.is_directory() || !fs::is_directory(Entry.path() / "Content")) continue;
    // The same rule that mounting applies, so a folder whose name could not become a root is
    // refused at this point.
    if (FPakFile::RootPathOfFolder(Name).empty())
      return Unexpected(EErrorCode::InvalidArgument, "not a root name: " + Name);
    // A registry already in the folder is kept as it is.
    if (!Entries.count(Name + "/AssetRegistry.bin"))
      Entries[Name + "/AssetRegistry.bin"] =
          ScanContentFolder((Entry.path() / "Content").string(), "/" + Name + "/").Serialize();
  }
  FJsonObject Manifest;
  Manifest.SetStringField("MountPoint", MountPoint);

  // With a key the zip goes to a temporary name first, such as "Forest.pak.plain", and OutPak
  // receives only the sealed form.
  const FString Plain = Key ? OutPak + ".plain" : OutPak;
  {
    std::unique_ptr<void, FZipClose> Zip(zipOpen64(Plain.c_str(), APPEND_STATUS_CREATE));
    if (!Zip) return Unexpected(EErrorCode::Io, "cannot write " + Plain);
    if (!AddEntry(Zip.get(), FPakFile::ManifestName, kelvo::json::WriteCondensed(Manifest)))
      return Unexpected(EErrorCode::Io, "cannot write " + Plain);
    for (const auto& [Name, Bytes] : Entries)
      if (!AddEntry(Zip.get(), Name, Bytes)) return Unexpected(EErrorCode::Io, "cannot write " + Plain);
    // zipClose writes the central directory, without which the archive cannot be read, so its
    // result counts. release keeps the deleter from closing the handle a second time.
    if (zipClose(Zip.release(), nullptr) != ZIP_OK) return Unexpected(EErrorCode::Io, "cannot write " + Plain);
  }
  if (!Key) return {};
  // The result is held so that the plain copy is removed whether or not sealing worked. Sealed
  // packs differ from run to run even for the same folder, because of their random nonce.
  TExpected<void> Sealed = EncryptPack(Plain, OutPak, Key->Guid, Key->Key);
  ::unlink(Plain.c_str());
  return Sealed;
}

}  // namespace kelvo::pak
