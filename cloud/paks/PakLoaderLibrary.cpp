/*
 * Gives content access to pack files: mounting them, listing and loading what they hold, and
 * handing over decryption keys. The functions are static and keep no state here; mounts live in
 * the one FPakPlatformFile, content roots in FPackageName. RegisterFunctions binds names to
 * lambdas that forward to the static methods. A pack's assets load by package path once the pack
 * is mounted and its root is registered, which MountPakFileEasy does in one call and MountPakFile
 * followed by RegisterMountPoint in two. Text and registry reads ask the mounted packs first and
 * then fall back to the project's folders.
 */
#include "cloud/paks/PakLoaderLibrary.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <optional>
#include <cstdio>
#include <memory>
#include <vector>

#include "engine/core/App.h"
#include "engine/core/Paths.h"
#include "engine/framework/AssetLoading.h"
#include "engine/framework/PackageName.h"
#include "cloud/paks/PakKeyText.h"
#include "cloud/paks/PakRuntimeLog.h"
#include "cloud/paks/ProjectFolders.h"
#include "engine/core/FileHelper.h"
#include "engine/animation/AnimSequence.h"
#include "engine/animation/SkeletalMesh.h"
#include "engine/audio/SoundWave.h"
#include "engine/components/StaticMesh.h"
#include "engine/core/Guid.h"
#include "engine/core/Log.h"
#include "engine/framework/CoreDelegates.h"
#include "engine/image/Material.h"
#include "engine/image/MaterialInstanceConstant.h"
#include "engine/image/Texture.h"
#include "engine/pak/PakAssetRegistry.h"
#include "engine/pak/PakEncryption.h"
#include "engine/pak/PakFile.h"
#include "engine/pak/PakMount.h"
#include "engine/pak/PakPlatformFile.h"

KELVO_IMPLEMENT_CLASS(UPakLoaderLibrary, "PakLoaderLibrary", "/Script/PakLoader")

namespace {

// Lets unique_ptr free the OpenSSL context on each early return of SHA1SUM.
struct FDigestContextFree {
  void operator()(EVP_MD_CTX* Context) const noexcept { EVP_MD_CTX_free(Context); }
};
// A text the content reads in one piece: larger files are refused.
constexpr int64 kMaxPakTextBytes = int64(64) << 20;

// unique_ptr calls its deleter just for a non-null pointer, so a failed fopen never reaches
// fclose, where a null stream would be undefined behaviour.
struct FFileClose {
  void operator()(std::FILE* File) const noexcept { std::fclose(File); }
};

}  // namespace

// The leading UObject* goes unused in the lambdas. The template argument spells out the signature,
// so a changed parameter has to change there, in the lambda and in the method together.
// GetAutomaticMountOrder is not bound here.
void UPakLoaderLibrary::RegisterFunctions(UClass& Class) {
  // The content passes strings by value; out parameters by reference.
  Class.AddFunction<bool(UObject*, FString, FString)>("MountPakFile", [](UObject*, FString Pak, FString Path) {
    return MountPakFile(std::move(Pak), std::move(Path));
  });
  Class.AddFunction<bool(UObject*, FString)>("MountPakFileEasy",
                                             [](UObject*, FString Pak) { return MountPakFileEasy(std::move(Pak)); });
  Class.AddFunction<bool(UObject*, FString)>("UnmountPakFile",
                                             [](UObject*, FString Pak) { return UnmountPakFile(std::move(Pak)); });
  Class.AddFunction<void(UObject*, FString, FString)>("RegisterMountPoint", [](UObject*, FString Root, FString Path) {
    RegisterMountPoint(std::move(Root), std::move(Path));
  });
  Class.AddFunction<void(UObject*, FString, FString)>("UnRegisterMountPoint", [](UObject*, FString Root, FString Path) {
    UnRegisterMountPoint(std::move(Root), std::move(Path));
  });
  Class.AddFunction<void(UObject*, FString)>("LoadPakAssetRegistryFile",
                                             [](UObject*, FString File) { LoadPakAssetRegistryFile(std::move(File)); });
  Class.AddFunction<bool(UObject*, FString, FString)>("RegisterEncryptionKey", [](UObject*, FString Guid, FString Key) {
    return RegisterEncryptionKey(std::move(Guid), std::move(Key));
  });
  Class.AddFunction<std::vector<FString>(UObject*)>("GetMountedPakFilenames",
                                                    [](UObject*) { return GetMountedPakFilenames(); });
  Class.AddFunction<void(UObject*, bool, FString)>(
      "EnableRuntimeLog", [](UObject*, bool bEnable, FString Path) { EnableRuntimeLog(bEnable, std::move(Path)); });
  Class.AddFunction<void(UObject*, FString)>("RuntimeLog", [](UObject*, FString Text) { RuntimeLog(std::move(Text)); });

  // Size stays a reference through the signature, the lambda and the method; taken by value
  // anywhere on the way, the result would be lost to the caller.
  Class.AddFunction<bool(UObject*, FString, int64&)>(
      "IsValidPakFile", [](UObject*, FString Pak, int64& Size) { return IsValidPakFile(std::move(Pak), Size); });
  Class.AddFunction<std::vector<FString>(UObject*, FString, bool)>(
      "GetFilesInPak",
      [](UObject*, FString Pak, bool bUAssetOnly) { return GetFilesInPak(std::move(Pak), bUAssetOnly); });
  Class.AddFunction<std::vector<FString>(UObject*, FString, bool)>(
      "GetFilesInPakDirectory",
      [](UObject*, FString Dir, bool bRecursively) { return GetFilesInPakDirectory(std::move(Dir), bRecursively); });
  Class.AddFunction<bool(UObject*, FString)>(
      "DoesPakDirectoryExist", [](UObject*, FString Dir) { return DoesPakDirectoryExist(std::move(Dir)); });
  Class.AddFunction<UObject*(UObject*, FString)>(
      "GetPakFileObject", [](UObject*, FString Name) { return GetPakFileObject(std::move(Name)); });
  Class.AddFunction<UMaterial*(UObject*, FString)>(
      "GetPakFileMaterial", [](UObject*, FString Name) { return GetPakFileMaterial(std::move(Name)); });
  Class.AddFunction<UMaterialInstanceConstant*(UObject*, FString)>(
      "GetPakFileMaterialInstanceConstant",
      [](UObject*, FString Name) { return GetPakFileMaterialInstanceConstant(std::move(Name)); });
  Class.AddFunction<UStaticMesh*(UObject*, FString)>(
      "GetPakFileStaticMesh", [](UObject*, FString Name) { return GetPakFileStaticMesh(std::move(Name)); });
  Class.AddFunction<USkeletalMesh*(UObject*, FString)>(
      "GetPakFileSkeletalMesh", [](UObject*, FString Name) { return GetPakFileSkeletalMesh(std::move(Name)); });
  Class.AddFunction<UAnimSequence*(UObject*, FString)>(
      "GetPakFileAnimSequence", [](UObject*, FString Name) { return GetPakFileAnimSequence(std::move(Name)); });
  Class.AddFunction<USoundBase*(UObject*, FString)>(
      "GetPakFileSound", [](UObject*, FString Name) { return GetPakFileSound(std::move(Name)); });
  Class.AddFunction<UTexture2D*(UObject*, FString)>(
      "GetPakFileTexture2D", [](UObject*, FString Name) { return GetPakFileTexture2D(std::move(Name)); });
  Class.AddFunction<UClass*(UObject*, FString)>(
      "GetPakFileClass", [](UObject*, FString Name) { return GetPakFileClass(std::move(Name)); });
  Class.AddFunction<bool(UObject*, FString, FString&)>(
      "GetPakFileText", [](UObject*, FString Name, FString& Text) { return GetPakFileText(std::move(Name), Text); });
  Class.AddFunction<FString(UObject*)>("GetProjectName", [](UObject*) { return GetProjectName(); });
  Class.AddFunction<FString(UObject*, FString)>("GetShortName",
                                                [](UObject*, FString Name) { return GetShortName(std::move(Name)); });
  Class.AddFunction<bool(UObject*)>("IsPackagedBuild", [](UObject*) { return IsPackagedBuild(); });
  Class.AddFunction<FString(UObject*)>("ProjectPersistentDownloadDir",
                                       [](UObject*) { return ProjectPersistentDownloadDir(); });
  Class.AddFunction<bool(UObject*, FString, FString&)>(
      "TryConvertFilenameToLongPackageName", [](UObject*, FString Name, FString& Package) {
        return TryConvertFilenameToLongPackageName(std::move(Name), Package);
      });
  Class.AddFunction<FString(UObject*, FString)>(
      "SHA1SUM", [](UObject*, FString Filename) { return SHA1SUM(std::move(Filename)); });
}

// Any failure gives an empty text, which a caller can tell from success because even an empty file
// has a digest and gives 40 digits.
FString UPakLoaderLibrary::SHA1SUM(FString Filename) {
  // Streamed, so a pack of any size is summed without holding it in memory.
  std::unique_ptr<std::FILE, FFileClose> File(std::fopen(Filename.c_str(), "rb"));
  if (!File) return {};
  std::unique_ptr<EVP_MD_CTX, FDigestContextFree> Context(EVP_MD_CTX_new());
  if (!Context || EVP_DigestInit_ex(Context.get(), EVP_sha1(), nullptr) != 1) return {};
  std::vector<unsigned char> Buffer(std::size_t(1) << 16);
  for (;;) {
    const std::size_t Got = std::fread(Buffer.data(), 1, Buffer.size(), File.get());
    if (Got > 0 && EVP_DigestUpdate(Context.get(), Buffer.data(), Got) != 1) return {};
    // A short read means end of file or a read error, and ferror alone tells them apart. A file of
    // exactly 65536 bytes fills the first read, so a second one returns 0, skips the update and
    // ends the loop.
    if (Got < Buffer.size()) {
      if (std::ferror(File.get())) return {};
      break;
    }
  }
  // The array has room for the longest digest OpenSSL makes. Length comes back as 20 for SHA-1,
  // and the loop below stops there rather than at the array's end.
  std::array<unsigned char, EVP_MAX_MD_SIZE> Digest{};
  unsigned int Length = 0;
  if (EVP_DigestFinal_ex(Context.get(), Digest.data(), &Length) != 1) return {};
  static const char Hex[] = "0123456789ABCDEF";
  FString Text;
  for (unsigned int i = 0; i < Length; ++i) {
    // High four bits first: the byte 0xA9 becomes "A9", and 0x05 keeps its leading zero as "05".
    Text += Hex[Digest[i] >> 4];
    Text += Hex[Digest[i] & 0x0F];
  }
  return Text;
}

// Compares path text by prefix, ignoring case, and resolves nothing: a path spelled differently
// from what FPaths returns, such as a relative one, gets 0 even if it names the same file.
uint32 UPakLoaderLibrary::GetAutomaticMountOrder(const FString& PakFilename) {
  using kelvo::str::StartsWithIgnoreCase;
  const FString Content = FPaths::ProjectContentDir();
  // Has to come before the plain content test, which matches these paths too. With project "Demo",
  // "<content>Paks/Demo-1.pak" gets 4, while "<content>Paks/Extra.pak" falls through to 3.
  if (StartsWithIgnoreCase(PakFilename, Content + "Paks/" + FApp::GetProjectName() + "-")) return 4;
  if (StartsWithIgnoreCase(PakFilename, Content)) return 3;
  if (StartsWithIgnoreCase(PakFilename, FPaths::ProjectSavedDir())) return 1;
  return 0;
}

// Mounts the files but registers no content root, so loading assets by package path also needs
// RegisterMountPoint. Nothing is written to the run-time log on failure.
bool UPakLoaderLibrary::MountPakFile(FString PakFilename, FString MountPath) {
  return FPakPlatformFile::Get().Mount(PakFilename, GetAutomaticMountOrder(PakFilename), MountPath);
}

// Uses the same automatic order as MountPakFile but also sets up the content root. The caller sees
// just true or false; which step failed is told by the run-time log, if that is enabled.
bool UPakLoaderLibrary::MountPakFileEasy(FString PakFilename) {
  using kelvo::paks::ELogLevel;
  using kelvo::paks::WriteRuntimeLog;
  const FPakMountOutcome Outcome = MountPakWithContentRoot(PakFilename, GetAutomaticMountOrder(PakFilename), FString());
  switch (Outcome.Result) {
    case EPakMountResult::Mounted:
      return true;
    case EPakMountResult::NotValid:
      // The reason goes to the engine's log: an encrypted pack names its missing key there.
      if (!Outcome.Error.empty()) KELVO_LOG(LogPakFile, Error, "%s", Outcome.Error.c_str());
      WriteRuntimeLog(ELogLevel::Error, "Pak file not valid: " + PakFilename);
      return false;
    // The pack could be read, but nothing in it shows which folder is its root, so the message
    // points to the two-step way of mounting.
    case EPakMountResult::NoRoot:
      WriteRuntimeLog(ELogLevel::Error,
                      kelvo::str::Printf(
                          "Unable to automatically detect root and content path for pak file %s. This happens when "
                          "there is no AssetRegistry.bin in the pak file. Make sure that your pak file has one or use "
                          "MountPakFile and RegisterMountPoint to specifiy them yourself.",
                          PakFilename.c_str()));
      return false;
    // A root that is already registered and a failed mount share one message, so the log does not
    // tell them apart.
    case EPakMountResult::RootTaken:
    case EPakMountResult::MountFailed:
      WriteRuntimeLog(ELogLevel::Error, "Mounting of pak file failed " + PakFilename);
      return false;
  }
  // Each case above returns; this covers a value outside the enumerators, which would otherwise
  // run off the end of a non-void function.
  return false;
}

bool UPakLoaderLibrary::UnmountPakFile(FString PakFilename) { return FPakPlatformFile::Get().Unmount(PakFilename); }

std::vector<FString> UPakLoaderLibrary::GetMountedPakFilenames() {
  return FPakPlatformFile::Get().GetMountedPakFilenames();
}

void UPakLoaderLibrary::RegisterMountPoint(FString RootPath, FString ContentPath) {
  FPackageName::RegisterMountPoint(RootPath, ContentPath);
}

// The content path is accepted but unused, since a root is removed by its name alone. The
// parameter keeps the call in the same shape as RegisterMountPoint.
void UPakLoaderLibrary::UnRegisterMountPoint(FString RootPath, FString) {
  FPackageName::UnregisterMountPoint(RootPath);
}

// Returns nothing, so a caller is not told of a failure: a refused or missing file ends quietly,
// and a failed merge leaves a warning in the engine's log.
void UPakLoaderLibrary::LoadPakAssetRegistryFile(FString AssetRegistryFile) {
  // Packs are asked first, so a packed file wins over a project file of the same path. FindFile's
  // answer, not the caller's path, is what gets merged.
  FString File = FPakPlatformFile::Get().FindFile(AssetRegistryFile);
  if (File.empty()) {
    // Not a file of a mounted pack: only the project's own files may be read.
    if (!kelvo::paks::IsInsideProjectFolders(AssetRegistryFile) || !FPaths::FileExists(AssetRegistryFile)) return;
    File = AssetRegistryFile;
  }
  if (const kelvo::TExpected<void> Merged = kelvo::pak::MergeAssetRegistryFile(File); !Merged)
    KELVO_LOG(LogPakFile, Warning, "%s", Merged.Error().Message.c_str());
}

// Register a key before mounting the packs that need it: without it MountPakFileEasy ends in
// NotValid. True means the key was well formed and broadcast, not that it opens any pack.
bool UPakLoaderLibrary::RegisterEncryptionKey(FString Guid, FString AesKey) {
  if (AesKey.empty()) return false;
  FGuid KeyGuid;
  // Only a non-empty GUID is parsed, so an empty one leaves KeyGuid as constructed while malformed
  // text is refused.
  if (!Guid.empty() && !FGuid::Parse(Guid, KeyGuid)) return false;
  std::optional<std::vector<uint8>> Bytes = kelvo::paks::DecodeBase64(AesKey);
  // An AES-256 key is 32 bytes; a shorter or longer one would open nothing.
  if (!Bytes || Bytes->size() != std::tuple_size_v<FPakAesKey>) return false;
  FPakAesKey Key{};
  // The size check above keeps this copy inside the fixed-size Key. Text of 44 characters ending
  // in one '=' decodes to the 32 bytes needed.
  std::copy(Bytes->begin(), Bytes->end(), Key.begin());
  // The vector would give its memory back with the key still in it. OPENSSL_cleanse is used
  // because a plain memset just before release may be optimised away.
  OPENSSL_cleanse(Bytes->data(), Bytes->size());
  // The layer listens for keys from the moment it exists.
  FPakPlatformFile::Get();
  FCoreDelegates::RegisterEncryptionKey.Broadcast(KeyGuid, Key);
  // Wiped only after the broadcast, since the listeners receive this very array.
  OPENSSL_cleanse(Key.data(), Key.size());
  return true;
}

// The file must exist before FPakFile is constructed on it, and the size is written last, once
// both checks have passed.
bool UPakLoaderLibrary::IsValidPakFile(FString PakFilename, int64& PakSize) {
  if (!FPaths::FileExists(PakFilename)) return false;
  const FPakFile Pak(PakFilename);
  if (!Pak.IsValid()) return false;
  PakSize = Pak.TotalSize();
  return true;
}

// Opens the pack directly, so it need not be mounted. An invalid pack gives an empty list, the
// same as a valid one with no matching files; IsValidPakFile tells the two apart.
std::vector<FString> UPakLoaderLibrary::GetFilesInPak(FString PakFilename, bool bUAssetOnly) {
  const FPakFile Pak(PakFilename);
  std::vector<FString> Files;
  if (!Pak.IsValid()) return Files;
  for (const FString& File : Pak.GetFiles())
    if (!bUAssetOnly || kelvo::str::EqualsIgnoreCase(FPaths::GetExtension(File), "uasset")) Files.push_back(File);
  return Files;
}

// Asks the pack layer alone, with no fallback to the disk here, so a folder that
// DoesPakDirectoryExist finds on the disk may list nothing.
std::vector<FString> UPakLoaderLibrary::GetFilesInPakDirectory(FString PakDirectory, bool bRecursively) {
  return FPakPlatformFile::Get().FindFiles(PakDirectory, bRecursively);
}

// The object path is the package path plus its last part: "/Forest/Materials/M_Red" becomes
// "/Forest/Materials/M_Red.M_Red". The typed loaders below build it the same way.
UObject* UPakLoaderLibrary::GetPakFileObject(FString Filename) {
  return StaticLoadObject(UObject::StaticClass(), Filename + "." + GetShortName(Filename));
}

// The class is given to the loader and checked again by Cast, so the pointer is either a real
// UMaterial or null. The other typed loaders follow this pattern.
UMaterial* UPakLoaderLibrary::GetPakFileMaterial(FString Filename) {
  return Cast<UMaterial>(StaticLoadObject(UMaterial::StaticClass(), Filename + "." + GetShortName(Filename)));
}

UTexture2D* UPakLoaderLibrary::GetPakFileTexture2D(FString Filename) {
  return Cast<UTexture2D>(StaticLoadObject(UTexture2D::StaticClass(), Filename + "." + GetShortName(Filename)));
}

UMaterialInstanceConstant* UPakLoaderLibrary::GetPakFileMaterialInstanceConstant(FString Filename) {
  return Cast<UMaterialInstanceConstant>(
      StaticLoadObject(UMaterialInstanceConstant::StaticClass(), Filename + "." + GetShortName(Filename)));
}

UStaticMesh* UPakLoaderLibrary::GetPakFileStaticMesh(FString Filename) {
  return Cast<UStaticMesh>(StaticLoadObject(UStaticMesh::StaticClass(), Filename + "." + GetShortName(Filename)));
}

USkeletalMesh* UPakLoaderLibrary::GetPakFileSkeletalMesh(FString Filename) {
  return Cast<USkeletalMesh>(StaticLoadObject(USkeletalMesh::StaticClass(), Filename + "." + GetShortName(Filename)));
}

UAnimSequence* UPakLoaderLibrary::GetPakFileAnimSequence(FString Filename) {
  return Cast<UAnimSequence>(StaticLoadObject(UAnimSequence::StaticClass(), Filename + "." + GetShortName(Filename)));
}

// Asks for the base class USoundBase, so a SoundWave asset is accepted as well.
USoundBase* UPakLoaderLibrary::GetPakFileSound(FString Filename) {
  return Cast<USoundBase>(StaticLoadObject(USoundBase::StaticClass(), Filename + "." + GetShortName(Filename)));
}

// The path test runs only when no mounted pack has the file. A file found in a pack is read
// through the path that FindFile returned.
bool UPakLoaderLibrary::GetPakFileText(FString Filename, FString& String) {
  FString File = FPakPlatformFile::Get().FindFile(Filename);
  if (File.empty()) {
    // Not a file of a mounted pack: only the project's own files may be read.
    if (!kelvo::paks::IsInsideProjectFolders(Filename)) return false;
    File = Filename;
  }
  // The limit is 64 MiB, 67108864 bytes; it applies to packed and project files alike.
  return FFileHelper::LoadFileToString(String, File, kMaxPakTextBytes);
}

// The search goes through subfolders, so a pack folder holding nothing but other folders still
// counts if a file lies deeper. The disk is asked only when the packs have nothing.
bool UPakLoaderLibrary::DoesPakDirectoryExist(FString PakDirectory) {
  return !FPakPlatformFile::Get().FindFiles(PakDirectory, true).empty() || FPaths::DirectoryExists(PakDirectory);
}

// A class is found under the short name with "_C" added: "/Forest/BP_Door" becomes
// "/Forest/BP_Door.BP_Door_C".
UClass* UPakLoaderLibrary::GetPakFileClass(FString Filename) {
  return StaticLoadClass(UObject::StaticClass(), Filename + "." + GetShortName(Filename) + "_C");
}

// Only builds the path, without creating the folder. The closing slash lets callers append a file
// name directly.
FString UPakLoaderLibrary::ProjectPersistentDownloadDir() {
  return FPaths::ProjectSavedDir() + "PersistentDownloadDir/";
}

bool UPakLoaderLibrary::TryConvertFilenameToLongPackageName(FString Filename, FString& PackageName) {
  return FPackageName::TryConvertFilenameToLongPackageName(Filename, PackageName);
}

void UPakLoaderLibrary::EnableRuntimeLog(bool bEnable, FString NewLogPath) {
  // The namespace is needed: inside the class the bare name finds this very method, which would
  // then call itself without end.
  kelvo::paks::EnableRuntimeLog(bEnable, NewLogPath);
}

// Content cannot choose a level; its lines are written as Log, while mount failures above use
// Error.
void UPakLoaderLibrary::RuntimeLog(FString Text) { kelvo::paks::WriteRuntimeLog(kelvo::paks::ELogLevel::Log, Text); }

FString UPakLoaderLibrary::GetProjectName() { return FApp::GetProjectName(); }

FString UPakLoaderLibrary::GetShortName(FString LongName) {
  // "/Forest/Materials/M_Red" gives "M_Red" and a name without a slash comes back whole. A
  // trailing slash gives an empty name, so the loaders need paths without one.
  const std::size_t Slash = LongName.rfind('/');
  return Slash == FString::npos ? LongName : LongName.substr(Slash + 1);
}
