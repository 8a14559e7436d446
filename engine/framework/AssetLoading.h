#pragma once
// Finding and loading assets and classes by path.
//   object path: "/Game/Lights/LightTypeTable.LightTypeTable" (or the short
//   "/Game/Lights/LightTypeTable" naming the object of the same name)
//   class path:  "/Game/Lights/BP_PointLight.BP_PointLight_C"

#include "engine/core/Log.h"
#include "engine/object/Object.h"

// The object at the path when it is in memory, else null.
UObject* StaticFindObject(const FString& ObjectPath);
// Finds, or loads from the asset's JSON file; null when there is no such
// asset, its file is malformed, or it is not of `Class` (null: any class).
UObject* StaticLoadObject(UClass* Class, const FString& ObjectPath);
// A class by its path, or by its plain name for engine and script classes.
UClass* StaticLoadClass(UClass* BaseClass, const FString& ClassPath);

template <class T>
T* FindObject(const FString& ObjectPath) {
  return Cast<T>(StaticFindObject(ObjectPath));
}
template <class T>
T* LoadObject(const FString& ObjectPath) {
  return Cast<T>(StaticLoadObject(T::StaticClass(), ObjectPath));
}
template <class T>
UClass* LoadClass(const FString& ClassPath) {
  return StaticLoadClass(T::StaticClass(), ClassPath);
}

// The constructor-time finder of the engine: looks the asset up once.
template <class T>
struct FObjectFinder {
  explicit FObjectFinder(const FString& ObjectPath) : Object(LoadObject<T>(ObjectPath)) {
    if (!Object) KELVO_LOG(LogUObjectGlobals, Error, "CDO Constructor: Failed to find %s", ObjectPath.c_str());
  }
  bool Succeeded() const { return Object != nullptr; }
  T* Object;
};

namespace kelvo::assets {
// "/Game/A/B" -> "/Game/A/B.B"; paths with an object name stay.
FString NormalizeObjectPath(const FString& Path);
}  // namespace kelvo::assets
