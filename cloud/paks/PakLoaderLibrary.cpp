#include "cloud/paks/PakLoaderLibrary.h"

#include <openssl/evp.h>

#include <array>
#include <cstdio>
#include <memory>
#include <vector>

#include "engine/core/App.h"
#include "engine/core/Paths.h"
#include "engine/framework/AssetLoading.h"
#include "engine/framework/PackageName.h"
#include "cloud/paks/PakRuntimeLog.h"
#include "cloud/paks/ProjectFolders.h"
#include "engine/core/FileHelper.h"
#include "engine/image/Material.h"
#include "engine/image/Texture.h"
#include "engine/pak/PakFile.h"
#include "engine/pak/PakMount.h"
#include "engine/pak/PakPlatformFile.h"

KELVO_IMPLEMENT_CLASS(UPakLoaderLibrary, "PakLoaderLibrary", "/Script/PakLoader")

namespace {

struct FDigestContextFree {
  void operator()(EVP_MD_CTX* Context) const noexcept { EVP_MD_CTX_free(Context); }
};
// A text the content reads in one piece: larger files are refused.
constexpr int64 kMaxPakTextBytes = int64(64) << 20;

struct FFileClose {
  void operator()(std::FILE* File) const noexcept { std::fclose(File); }
};

}  // namespace

void UPakLoaderLibrary::RegisterFunctions(UClass& Class) {
  Class.AddFunction<bool(UObject*, FString, FString)>("MountPakFile", [](UObject*, FString Pak, FString Path) {
    return MountPakFile(std::move(Pak), std::move(Path));
  });
  Class.AddFunction<bool(UObject*, FString)>("MountPakFileEasy",
                                             [](UObject*, FString Pak) { return MountPakFileEasy(std::move(Pak)); });
  Class.AddFunction<bool(UObject*, FString)>("UnmountPakFile",
                                             [](UObject*, FString Pak) { return UnmountPakFile(std::move(Pak)); });
  Class.AddFunction<std::vector<FString>(UObject*)>("GetMountedPakFilenames",
                                                    [](UObject*) { return GetMountedPakFilenames(); });
  Class.AddFunction<UObject*(UObject*, FString)>(
      "GetPakFileObject", [](UObject*, FString Name) { return GetPakFileObject(std::move(Name)); });
  Class.AddFunction<UMaterial*(UObject*, FString)>(
      "GetPakFileMaterial", [](UObject*, FString Name) { return GetPakFileMaterial(std::move(Name)); });
  Class.AddFunction<UTexture2D*(UObject*, FString)>(
      "GetPakFileTexture2D", [](UObject*, FString Name) { return GetPakFileTexture2D(std::move(Name)); });
  Class.AddFunction<void(UObject*, bool, FString)>(
      "EnableRuntimeLog", [](UObject*, bool bEnable, FString Path) { EnableRuntimeLog(bEnable, std::move(Path)); });
  Class.AddFunction<void(UObject*, FString)>("RuntimeLog", [](UObject*, FString Text) { RuntimeLog(std::move(Text)); });
  Class.AddFunction<FString(UObject*, FString)>(
      "SHA1SUM", [](UObject*, FString Filename) { return SHA1SUM(std::move(Filename)); });
}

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
    if (Got < Buffer.size()) {
      if (std::ferror(File.get())) return {};
      break;
    }
  }
  std::array<unsigned char, EVP_MAX_MD_SIZE> Digest{};
  unsigned int Length = 0;
  if (EVP_DigestFinal_ex(Context.get(), Digest.data(), &Length) != 1) return {};
  static const char Hex[] = "0123456789ABCDEF";
  FString Text;
  for (unsigned int i = 0; i < Length; ++i) {
    Text += Hex[Digest[i] >> 4];
    Text += Hex[Digest[i] & 0x0F];
  }
  return Text;
}

uint32 UPakLoaderLibrary::GetAutomaticMountOrder(const FString& PakFilename) {
  using kelvo::str::StartsWithIgnoreCase;
  const FString Content = FPaths::ProjectContentDir();
  if (StartsWithIgnoreCase(PakFilename, Content + "Paks/" + FApp::GetProjectName() + "-")) return 4;
  if (StartsWithIgnoreCase(PakFilename, Content)) return 3;
  if (StartsWithIgnoreCase(PakFilename, FPaths::ProjectSavedDir())) return 1;
  return 0;
}

bool UPakLoaderLibrary::MountPakFile(FString PakFilename, FString MountPath) {
  return FPakPlatformFile::Get().Mount(PakFilename, GetAutomaticMountOrder(PakFilename), MountPath);
}

bool UPakLoaderLibrary::MountPakFileEasy(FString PakFilename) {
  using kelvo::paks::ELogLevel;
  using kelvo::paks::WriteRuntimeLog;
  const FPakMountOutcome Outcome = MountPakWithContentRoot(PakFilename, GetAutomaticMountOrder(PakFilename), FString());
  switch (Outcome.Result) {
    case EPakMountResult::Mounted:
      return true;
    case EPakMountResult::NotValid:
      WriteRuntimeLog(ELogLevel::Error, "Pak file not valid: " + PakFilename);
      return false;
    case EPakMountResult::NoRoot:
      WriteRuntimeLog(ELogLevel::Error,
                      kelvo::str::Printf(
                          "Unable to automatically detect root and content path for pak file %s. This happens when "
                          "there is no AssetRegistry.bin in the pak file. Make sure that your pak file has one or use "
                          "MountPakFile and RegisterMountPoint to specifiy them yourself.",
                          PakFilename.c_str()));
      return false;
    case EPakMountResult::RootTaken:
    case EPakMountResult::MountFailed:
      WriteRuntimeLog(ELogLevel::Error, "Mounting of pak file failed " + PakFilename);
      return false;
  }
  return false;
}

bool UPakLoaderLibrary::UnmountPakFile(FString PakFilename) { return FPakPlatformFile::Get().Unmount(PakFilename); }

std::vector<FString> UPakLoaderLibrary::GetMountedPakFilenames() {
  return FPakPlatformFile::Get().GetMountedPakFilenames();
}

void UPakLoaderLibrary::RegisterMountPoint(FString RootPath, FString ContentPath) {
  FPackageName::RegisterMountPoint(RootPath, ContentPath);
}

void UPakLoaderLibrary::UnRegisterMountPoint(FString RootPath, FString) {
  FPackageName::UnregisterMountPoint(RootPath);
}

bool UPakLoaderLibrary::IsValidPakFile(FString PakFilename, int64& PakSize) {
  if (!FPaths::FileExists(PakFilename)) return false;
  const FPakFile Pak(PakFilename);
  if (!Pak.IsValid()) return false;
  PakSize = Pak.TotalSize();
  return true;
}

std::vector<FString> UPakLoaderLibrary::GetFilesInPak(FString PakFilename, bool bUAssetOnly) {
  const FPakFile Pak(PakFilename);
  std::vector<FString> Files;
  if (!Pak.IsValid()) return Files;
  for (const FString& File : Pak.GetFiles())
    if (!bUAssetOnly || kelvo::str::EqualsIgnoreCase(FPaths::GetExtension(File), "uasset")) Files.push_back(File);
  return Files;
}

std::vector<FString> UPakLoaderLibrary::GetFilesInPakDirectory(FString PakDirectory, bool bRecursively) {
  return FPakPlatformFile::Get().FindFiles(PakDirectory, bRecursively);
}

UObject* UPakLoaderLibrary::GetPakFileObject(FString Filename) {
  return StaticLoadObject(UObject::StaticClass(), Filename + "." + GetShortName(Filename));
}

UMaterial* UPakLoaderLibrary::GetPakFileMaterial(FString Filename) {
  return Cast<UMaterial>(StaticLoadObject(UMaterial::StaticClass(), Filename + "." + GetShortName(Filename)));
}

UTexture2D* UPakLoaderLibrary::GetPakFileTexture2D(FString Filename) {
  return Cast<UTexture2D>(StaticLoadObject(UTexture2D::StaticClass(), Filename + "." + GetShortName(Filename)));
}

bool UPakLoaderLibrary::GetPakFileText(FString Filename, FString& String) {
  FString File = FPakPlatformFile::Get().FindFile(Filename);
  if (File.empty()) {
    // Not a file of a mounted pack: only the project's own files may be read.
    if (!kelvo::paks::IsInsideProjectFolders(Filename)) return false;
    File = Filename;
  }
  return FFileHelper::LoadFileToString(String, File, kMaxPakTextBytes);
}

bool UPakLoaderLibrary::DoesPakDirectoryExist(FString PakDirectory) {
  return !FPakPlatformFile::Get().FindFiles(PakDirectory, true).empty() || FPaths::DirectoryExists(PakDirectory);
}

UClass* UPakLoaderLibrary::GetPakFileClass(FString Filename) {
  return StaticLoadClass(UObject::StaticClass(), Filename + "." + GetShortName(Filename) + "_C");
}

FString UPakLoaderLibrary::ProjectPersistentDownloadDir() {
  return FPaths::ProjectSavedDir() + "PersistentDownloadDir/";
}

bool UPakLoaderLibrary::TryConvertFilenameToLongPackageName(FString Filename, FString& PackageName) {
  return FPackageName::TryConvertFilenameToLongPackageName(Filename, PackageName);
}

void UPakLoaderLibrary::EnableRuntimeLog(bool bEnable, FString NewLogPath) {
  kelvo::paks::EnableRuntimeLog(bEnable, NewLogPath);
}

void UPakLoaderLibrary::RuntimeLog(FString Text) { kelvo::paks::WriteRuntimeLog(kelvo::paks::ELogLevel::Log, Text); }

FString UPakLoaderLibrary::GetProjectName() { return FApp::GetProjectName(); }

FString UPakLoaderLibrary::GetShortName(FString LongName) {
  const std::size_t Slash = LongName.rfind('/');
  return Slash == FString::npos ? LongName : LongName.substr(Slash + 1);
}
