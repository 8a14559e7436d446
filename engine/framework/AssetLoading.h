#pragma once
// Finding and loading assets and classes by path.
//   object path: "/Game/Lights/LightTypeTable.LightTypeTable" (or the short
//   "/Game/Lights/LightTypeTable" naming the object of the same name)
//   class path:  "/Game/Lights/BP_PointLight.BP_PointLight_C"

#include "engine/core/Log.h"
#include "engine/json/JsonValue.h"
#include "engine/object/Object.h"

// The object at the path when it is in memory, else null.
UObject* StaticFindObject(const FString& ObjectPath);
// Finds, or loads from the asset's JSON file; null when there is no such
// asset, its file is malformed, or it is not of `Class` (null: any class).
// A loaded asset stays for the process.
UObject* StaticLoadObject(UClass* Class, const FString& ObjectPath);
// A class by its path, or by its plain name for engine and script classes;
// null when there is none or it does not derive from `BaseClass`.
UClass* StaticLoadClass(UClass* BaseClass, const FString& ClassPath);

template <class T>
T* FindObject(const FString& ObjectPath) {
  return Cast<T>(StaticFindObject(ObjectPath));
}
template <class T>
T* LoadObject(const FString& ObjectPath) {
  return Cast<T>(StaticLoadObject(T::StaticClass(), ObjectPath));
}
// Assets live in their own packages; the outer only matters to callers that
// pass a context object, as with the engine.
template <class T>
T* LoadObject(const UObject* /*Outer*/, const FString& ObjectPath) {
  return LoadObject<T>(ObjectPath);
}
template <class T>
UClass* LoadClass(const FString& ClassPath) {
  return StaticLoadClass(T::StaticClass(), ClassPath);
}

// Finders for constructors: look the asset or class up once, and say so when
// it is missing.
namespace ConstructorHelpers {
template <class T>
struct FObjectFinder {
  explicit FObjectFinder(const FString& ObjectPath) : Object(LoadObject<T>(ObjectPath)) {
    if (!Object) KELVO_LOG(LogUObjectGlobals, Error, "CDO Constructor: Failed to find %s", ObjectPath.c_str());
  }
  bool Succeeded() const noexcept { return Object != nullptr; }
  T* Object;
};

template <class T>
struct FClassFinder {
  explicit FClassFinder(const FString& ClassPath) : Class(LoadClass<T>(ClassPath)) {
    if (!Class) KELVO_LOG(LogUObjectGlobals, Error, "CDO Constructor: Failed to find %s", ClassPath.c_str());
  }
  bool Succeeded() const noexcept { return Class != nullptr; }
  UClass* Class;
};
}  // namespace ConstructorHelpers

namespace kelvo::assets {
// "/Game/A/B" -> "/Game/A/B.B"; paths with an object name stay.
FString NormalizeObjectPath(const FString& Path);
// A class named as an asset file names it: "DataTable" or "/Script/Engine.DataTable".
UClass* FindClassByNameOrPath(const FString& Text);
// The parsed object of an asset file; null (logged) when it cannot be read,
// is too large to be an asset, or is not a JSON object.
TSharedPtr<FJsonObject> ReadAssetFile(const FString& Filename);
}  // namespace kelvo::assets
