#pragma once
// UPakLoaderLibrary: the PakLoader module's functions for the content.

#include <vector>

#include "engine/core/String.h"
#include "engine/object/Object.h"

class UAnimSequence;
class UMaterial;
class UMaterialInstanceConstant;
class USkeletalMesh;
class USoundBase;
class UStaticMesh;
class UTexture2D;

class UPakLoaderLibrary : public UObject {
  KELVO_CLASS(UPakLoaderLibrary, UObject)

 public:
  static void RegisterFunctions(UClass& Class);

  // Mounts a pack with the order its place gives it; an empty MountPath
  // keeps the pack's own mount point.
  static bool MountPakFile(FString PakFilename, FString MountPath);
  // Mounts a pack whose files hold "<Name>/AssetRegistry.bin" and registers
  // "/<Name>/" for its "<Name>/Content/" folder, so its assets load by path.
  static bool MountPakFileEasy(FString PakFilename);
  static bool UnmountPakFile(FString PakFilename);
  static std::vector<FString> GetMountedPakFilenames();
  static void RegisterMountPoint(FString RootPath, FString ContentPath);
  static void UnRegisterMountPoint(FString RootPath, FString ContentPath);
  // Merges a registry file (of a mounted pack, by its path below the packs'
  // mount roots, or a file inside the project's folders) into the running
  // asset registry; a malformed file merges nothing.
  static void LoadPakAssetRegistryFile(FString AssetRegistryFile);
  // Hands the pack layer the key for packs encrypted under `Guid` (empty:
  // the all-zero GUID). `AesKey` is the 32-byte key in Base64; false for an
  // empty key, a malformed GUID or key text, or a key of another length.
  static bool RegisterEncryptionKey(FString Guid, FString AesKey);
  // PakSize is left alone when the file is not a valid pack.
  static bool IsValidPakFile(FString PakFilename, int64& PakSize);
  static std::vector<FString> GetFilesInPak(FString PakFilename, bool bUAssetOnly);
  static std::vector<FString> GetFilesInPakDirectory(FString PakDirectory, bool bRecursively);
  // A folder of a mounted pack, or of the disk.
  static bool DoesPakDirectoryExist(FString PakDirectory);
  // Loaders by package path ("/Forest/Materials/M_Red"); null when there is
  // no such asset or it is of another class.
  static UObject* GetPakFileObject(FString Filename);
  static UMaterial* GetPakFileMaterial(FString Filename);
  static UTexture2D* GetPakFileTexture2D(FString Filename);
  static UMaterialInstanceConstant* GetPakFileMaterialInstanceConstant(FString Filename);
  static UStaticMesh* GetPakFileStaticMesh(FString Filename);
  static USkeletalMesh* GetPakFileSkeletalMesh(FString Filename);
  static UAnimSequence* GetPakFileAnimSequence(FString Filename);
  static USoundBase* GetPakFileSound(FString Filename);
  static UClass* GetPakFileClass(FString Filename);
  // The text of a file of a mounted pack (by its path below the packs' mount
  // roots), or of a file inside the project's folders; false for anything else.
  static bool GetPakFileText(FString Filename, FString& String);
  static FString GetProjectName();
  static FString GetShortName(FString LongName);
  // Always true: this application is never run inside an editor.
  static bool IsPackagedBuild() { return true; }
  static FString ProjectPersistentDownloadDir();
  static bool TryConvertFilenameToLongPackageName(FString Filename, FString& PackageName);
  // The run-time log of pack mounting; a path outside the project's folders
  // is kept but never written.
  static void EnableRuntimeLog(bool bEnable, FString NewLogPath);
  static void RuntimeLog(FString Text);
  // The order a pack gets from where it lies: 4 for "<content>Paks/<project>-",
  // 3 elsewhere in the content folder, 1 in the saved folder, else 0.
  static uint32 GetAutomaticMountOrder(const FString& PakFilename);

  // The SHA-1 of the file's bytes as 40 upper-case hex digits; empty when the
  // file cannot be read.
  static FString SHA1SUM(FString Filename);
};
