/*
 * Opens a pack, checks its entry names and manifest, and unpacks it on request. The constructor
 * does all the checking: it unseals an encrypted pack into memory, walks the zip once and fills
 * Files and MountPoint, leaving the reason in Error if it stops early. Extract opens the zip again
 * through ZipPath and relies on the names gathered by that walk. The two registry helpers work on
 * strings alone and turn a file list into the package root a pack provides.
 */
#include "engine/pak/PakFile.h"

#include <minizip/unzip.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "engine/core/ScopedFd.h"
#include "engine/pak/PakEncryption.h"

namespace {

namespace fs = std::filesystem;

struct FUnzClose {
  void operator()(void* Handle) const noexcept { unzClose(Handle); }
};
using FUnzHandle = std::unique_ptr<void, FUnzClose>;

// A relative path that stays below its folder.
bool IsSafeRelativePath(std::string_view Path) {
  // An empty path, an absolute one, and one with a backslash, a NUL or a colon are refused before
  // the segments are looked at.
  if (Path.empty() || Path.front() == '/' || Path.find('\\') != std::string_view::npos ||
      Path.find('\0') != std::string_view::npos || Path.find(':') != std::string_view::npos)
    return false;
  std::size_t Start = 0;
  while (Start <= Path.size()) {
    const std::size_t End = std::min(Path.find('/', Start), Path.size());
    // Whole segments are compared, so "a/../b" is refused while "a..b/c" passes.
    if (Path.substr(Start, End - Start) == "..") return false;
    Start = End + 1;
  }
  return true;
}

// Succeeds only if the entry was read to its end. Going over Limit breaks out with Got still
// positive, which makes the result false, so Out overshoots by at most one buffer; an entry of
// exactly Limit bytes is accepted. Closing matters too, since unzCloseCurrentFile reports a
// checksum mismatch.
bool ReadCurrent(unzFile Zip, FString& Out, uint64 Limit) {
  if (unzOpenCurrentFile(Zip) != UNZ_OK) return false;
  char Buffer[65536];
  int Got = 0;
  while ((Got = unzReadCurrentFile(Zip, Buffer, sizeof(Buffer))) > 0) {
    Out.append(Buffer, static_cast<std::size_t>(Got));
    if (Out.size() > Limit) break;
  }
  return unzCloseCurrentFile(Zip) == UNZ_OK && Got == 0;
}

}  // namespace

// The opened pack's plain bytes live in an anonymous memory file, reached
// through its /proc/self/fd name: they never have a name on a disk, and a
// crash leaves nothing of them behind.
struct FPakFile::FUnsealed {
  FScopedFd Memory;
};

// Each early return leaves bValid false with Error set, so callers must check IsValid before they
// trust the other getters.
FPakFile::FPakFile(const FString& InFilename) : Filename(InFilename), ZipPath(InFilename) {
  if (kelvo::pak::ReadEncryptedPackKeyGuid(Filename)) {
    bEncrypted = true;
    auto Copy = std::make_shared<FUnsealed>();
    Copy->Memory = FScopedFd(::memfd_create("kelvo-pak", MFD_CLOEXEC));
    if (!Copy->Memory.IsValid()) {
      Error = "no room to open the encrypted pack " + Filename;
      return;
    }
    // ZipPath will name this descriptor, so it must stay open as long as the object. Copies of the
    // FPakFile share it, and the last one to go closes it.
    Unsealed = Copy;
    // Opening this name gives a new file description with its own offset, so each unzOpen64 starts
    // reading at the beginning.
    const FString Plain = "/proc/self/fd/" + std::to_string(Copy->Memory.Get());
    if (const kelvo::TExpected<void> Opened = kelvo::pak::DecryptPack(Filename, Plain); !Opened) {
      Error = Opened.Error().Message;
      return;
    }
    ZipPath = Plain;
  }
  FUnzHandle Zip(unzOpen64(ZipPath.c_str()));
  if (!Zip) {
    Error = "not a pack: " + Filename;
    return;
  }
  bool bHasManifest = false;
  for (int Rc = unzGoToFirstFile(Zip.get()); Rc == UNZ_OK; Rc = unzGoToNextFile(Zip.get())) {
    unz_file_info64 Info{};
    char Name[512] = {};
    // A name of 512 bytes or more does not fit the buffer with its terminator and is refused
    // rather than cut short.
    if (unzGetCurrentFileInfo64(Zip.get(), &Info, Name, sizeof(Name), nullptr, 0, nullptr, 0) != UNZ_OK ||
        Info.size_filename >= sizeof(Name)) {
      Error = "unreadable entry in " + Filename;
      return;
    }
    // Built with the recorded length, so a NUL inside the name survives to be refused below
    // instead of quietly ending the string.
    const FString Entry(Name, Info.size_filename);
    // Folder entries are skipped; Extract makes the folders it needs from the file paths.
    if (!Entry.empty() && Entry.back() == '/') continue;
    if (!IsSafeRelativePath(Entry)) {
      Error = "refused entry \"" + FString(Name) + "\" in " + Filename;
      return;
    }
    if (Entry == ManifestName) {
      FString Text;
      if (!ReadCurrent(Zip.get(), Text, 1 << 20)) {
        Error = "unreadable manifest in " + Filename;
        return;
      }
      // With exceptions turned off, bad JSON yields a discarded value, which is not an object and
      // so ends up as a malformed manifest.
      const nlohmann::json Manifest = nlohmann::json::parse(Text, nullptr, false);
      if (!Manifest.is_object() || !Manifest.contains("MountPoint") || !Manifest["MountPoint"].is_string()) {
        Error = "malformed manifest in " + Filename;
        return;
      }
      MountPoint = Manifest["MountPoint"].get<std::string>();
      // "Plugins" becomes "Plugins/", so that a file name can simply be appended. The check that
      // follows drops the slash again, which means a mount point of "/" turns into an empty path
      // and is refused, while "" is allowed.
      if (!MountPoint.empty() && MountPoint.back() != '/') MountPoint += '/';
      if (!MountPoint.empty() && !IsSafeRelativePath(MountPoint.substr(0, MountPoint.size() - 1))) {
        Error = "refused mount point \"" + MountPoint + "\" in " + Filename;
        return;
      }
      if (Manifest.contains("AssetRegistry") && Manifest["AssetRegistry"].is_string())
        AssetRegistry = Manifest["AssetRegistry"].get<std::string>();
      bHasManifest = true;
      // The manifest is not added to Files, so it is neither listed nor unpacked.
      continue;
    }
    Files.push_back(Entry);
  }
  if (!bHasManifest) {
    Error = "no manifest in " + Filename;
    return;
  }
  std::error_code ec;
  // Measured on the file as given, so for an encrypted pack this is the sealed size.
  Size = static_cast<int64>(fs::file_size(fs::path(Filename), ec));
  bValid = !ec;
  if (ec) Error = "unreadable pack: " + Filename;
}

// Folder is emptied first, so whatever it held is lost. A failure part way leaves the files
// written so far, and the caller has to remove them.
kelvo::TExpected<void> FPakFile::Extract(const FString& Folder, uint64 MaxTotalBytes) const {
  using kelvo::EErrorCode;
  using kelvo::Unexpected;
  if (!bValid) return Unexpected(EErrorCode::Malformed, Error);
  std::error_code ec;
  fs::remove_all(fs::path(Folder), ec);
  fs::create_directories(fs::path(Folder), ec);
  FUnzHandle Zip(unzOpen64(ZipPath.c_str()));
  if (!Zip) return Unexpected(EErrorCode::Malformed, "not a pack: " + Filename);
  uint64 Written = 0;
  for (const FString& File : Files) {
    if (unzLocateFile(Zip.get(), File.c_str(), 1) != UNZ_OK)
      return Unexpected(EErrorCode::NotFound, "missing entry " + File + " in " + Filename);
    FString Bytes;
    // The limit is shared by all entries: with 100 bytes allowed and 60 written, the next entry
    // may have 40. Written does not exceed the maximum at this point, so the subtraction cannot
    // wrap.
    if (!ReadCurrent(Zip.get(), Bytes, MaxTotalBytes - Written))
      return Unexpected(EErrorCode::Malformed, "damaged entry " + File + " in " + Filename);
    Written += Bytes.size();
    if (Written > MaxTotalBytes) return Unexpected(EErrorCode::TooLarge, "pack unpacks to too many bytes: " + Filename);
    const fs::path Target = fs::path(Folder) / File;
    fs::create_directories(Target.parent_path(), ec);
    std::ofstream Out(Target, std::ios::binary | std::ios::trunc);
    Out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
    if (!Out.good()) return Unexpected(EErrorCode::Io, "cannot write " + Target.string());
  }
  return {};
}

bool FPakFile::ExtractTo(const FString& Folder, FString& OutError, uint64 MaxTotalBytes) const {
  return Extract(Folder, MaxTotalBytes).Into(OutError);
}

// The mount point is part of what is matched: "Plugins/" with "Forest/AssetRegistry.bin" gives
// "Plugins/Forest", and "Plugins/Forest/" with a bare "AssetRegistry.bin" gives the same. With no
// mount point a bare "AssetRegistry.bin" has no folder to name and is passed over.
FString FPakFile::FindRegistryFolder(const FString& InMountPoint) const {
  FString Mount = InMountPoint.empty() ? MountPoint : InMountPoint;
  if (!Mount.empty() && Mount.back() != '/') Mount += '/';
  static constexpr std::string_view Suffix = "/AssetRegistry.bin";
  for (const FString& File : Files) {
    const FString Full = Mount + File;
    if (Full.size() > Suffix.size() && Full.ends_with(Suffix)) return Full.substr(0, Full.size() - Suffix.size());
  }
  return {};
}

FString FPakFile::RootPathOfFolder(const FString& RegistryFolder) {
  const std::size_t Slash = RegistryFolder.rfind('/');
  // Without a slash the whole string is the name; with a trailing slash the name is empty and so
  // is the result.
  const FString Name = Slash == FString::npos ? RegistryFolder : RegistryFolder.substr(Slash + 1);
  if (Name.empty()) return {};
  // A package root is one plain segment: no dots, separators or spaces.
  for (const char C : Name)
    if (!(std::isalnum(static_cast<unsigned char>(C)) || C == '_' || C == '-')) return {};
  return "/" + Name + "/";
}
