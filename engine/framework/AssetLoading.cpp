/*
 * Turns object and class paths into live objects, reading an asset's JSON file when the object is
 * not yet in memory. StaticLoadObject normalizes the path, asks StaticFindObject, then maps the
 * package name to a file, checks the class named in it and lets the new object fill itself through
 * IJsonAsset. Loaded assets and their packages are rooted, so later requests for the same path are
 * answered from memory. Classes are only looked up in the registry; no file is read for them.
 */
#include "engine/framework/AssetLoading.h"

#include "engine/core/FileHelper.h"
#include "engine/core/Paths.h"
#include "engine/framework/JsonAsset.h"
#include "engine/framework/PackageName.h"

namespace {

// Assets are small text files; anything larger is not one of ours.
constexpr std::int64_t kMaxAssetFileBytes = 16 << 20;

UPackage* FindPackage(const FString& PackageName) {
  return Cast<UPackage>(FUObjectArray::Get().FindObject(nullptr, FName(PackageName)));
}

UPackage* FindOrMakePackage(const FString& PackageName) {
  if (UPackage* Existing = FindPackage(PackageName)) return Existing;
  // Packages sit at the top of the object tree and stay for the process.
  auto* Package = static_cast<UPackage*>(
      FUObjectArray::Get().Add(std::make_unique<UPackage>(), nullptr, FName(PackageName), UPackage::StaticClass()));
  Package->AddToRoot();
  return Package;
}

}  // namespace

namespace kelvo::assets {

FString NormalizeObjectPath(const FString& Path) {
  if (Path.empty() || Path.find('.') != FString::npos) return Path;
  return Path + "." + FPackageName::ObjectPathToObjectName(Path);
}

UClass* FindClassByNameOrPath(const FString& Text) {
  if (Text.empty()) return nullptr;
  // A slash marks a path; any other text is looked up as a plain class name.
  if (Text.find('/') != FString::npos) return FClassRegistry::Get().FindByPath(Text);
  return FClassRegistry::Get().Find(FName(Text));
}

TSharedPtr<FJsonObject> ReadAssetFile(const FString& Filename) {
  FString Text;
  if (!FFileHelper::LoadFileToString(Text, Filename, kMaxAssetFileBytes)) {
    KELVO_LOG(LogUObjectGlobals, Warning, "Failed to read asset file %s", Filename.c_str());
    return nullptr;
  }
  TSharedPtr<FJsonObject> Json = kelvo::json::ParseObject(Text);
  if (!Json) KELVO_LOG(LogUObjectGlobals, Warning, "Asset file %s is not a JSON object", Filename.c_str());
  return Json;
}

}  // namespace kelvo::assets

FString FAssetLoadContext::ResolveRelativeFile(const FString& Relative) const {
  // An empty result means refusal, for empty or absolute input as well as for a target outside the
  // mounts.
  if (Relative.empty() || !FPaths::IsRelative(Relative)) return FString();
  const FString Full = FPaths::ConvertRelativePathToFull(FPaths::GetPath(Filename), Relative);
  // Inside some mount, so a file named by content cannot reach the rest of the disk.
  return FPackageName::IsUnderMountPoint(Full) ? Full : FString();
}

UObject* StaticFindObject(const FString& ObjectPath) {
  const FString Path = kelvo::assets::NormalizeObjectPath(ObjectPath);
  UPackage* Package = FindPackage(FPackageName::ObjectPathToPackageName(Path));
  if (!Package) return nullptr;
  // "/Pkg.Outer:Inner" names an object inside another one (a level sequence in its world).
  UObject* Found = Package;
  // Each segment is looked up inside the object found before it: "Outer:Inner" finds Outer in the
  // package, then Inner in Outer.
  for (const FString& Segment : kelvo::str::Split(FPackageName::ObjectPathToObjectName(Path), ':', false)) {
    Found = FUObjectArray::Get().FindObject(Found, FName(Segment));
    if (!Found) return nullptr;
  }
  return Found;
}

UObject* StaticLoadObject(UClass* Class, const FString& ObjectPath) {
  const FString Path = kelvo::assets::NormalizeObjectPath(ObjectPath);
  // An object in memory settles the matter: if its class does not fit, the result is null and the
  // file is not tried.
  if (UObject* Found = StaticFindObject(Path)) return (!Class || Found->IsA(Class)) ? Found : nullptr;

  const FString PackageName = FPackageName::ObjectPathToPackageName(Path);
  const FString ObjectName = FPackageName::ObjectPathToObjectName(Path);
  FString Filename;
  if (!FPackageName::IsValidLongPackageName(PackageName) ||
      !FPackageName::TryConvertLongPackageNameToFilename(PackageName, Filename))
    return nullptr;
  // The object of an asset file is named after the file.
  if (!kelvo::str::EqualsIgnoreCase(ObjectName, FPaths::GetBaseFilename(Filename))) return nullptr;
  if (!FPaths::FileExists(Filename)) return nullptr;
  const TSharedPtr<FJsonObject> Json = kelvo::assets::ReadAssetFile(Filename);
  if (!Json) return nullptr;
  FString ClassText;
  if (!Json->TryGetStringField("Class", ClassText)) {
    KELVO_LOG(LogUObjectGlobals, Warning, "Asset file %s has no \"Class\"", Filename.c_str());
    return nullptr;
  }
  UClass* AssetClass = kelvo::assets::FindClassByNameOrPath(ClassText);
  // Checked before anything is created, so a file of the wrong class leaves no object or package
  // behind.
  if (!AssetClass || (Class && !AssetClass->IsChildOf(Class))) {
    KELVO_LOG(LogUObjectGlobals, Warning, "Asset %s has class %s, which is not the one asked for", Filename.c_str(),
              ClassText.c_str());
    return nullptr;
  }
  // The object is in the tree before LoadAsset runs, so a reference back to this path during
  // loading finds the partly loaded object instead of starting the load again.
  UObject* Object = NewObject<UObject>(FindOrMakePackage(PackageName), AssetClass, FName(ObjectName));
  // IJsonAsset is not reached through the UObject class chain, hence dynamic_cast. It gives null
  // for a null Object and for a class that cannot load from JSON.
  auto* Asset = dynamic_cast<IJsonAsset*>(Object);
  const FAssetLoadContext Context{Filename, PackageName};
  if (!Object || !Asset || !Asset->LoadAsset(*Json, Context)) {
    KELVO_LOG(LogUObjectGlobals, Warning, "Asset %s could not be loaded", Filename.c_str());
    if (Object) Object->MarkAsGarbage();
    return nullptr;
  }
  // Rooted only after a successful load; a failed object has been marked as garbage above, though
  // its package stays.
  Object->AddToRoot();
  return Object;
}

UClass* StaticLoadClass(UClass* BaseClass, const FString& ClassPath) {
  UClass* Found = kelvo::assets::FindClassByNameOrPath(ClassPath);
  // A null BaseClass accepts any class found.
  if (!Found || (BaseClass && !Found->IsChildOf(BaseClass))) return nullptr;
  return Found;
}
