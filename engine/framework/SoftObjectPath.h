/*
 * FSoftObjectPath holds normalized path text and goes to the object system only when asked to
 * resolve or load. TSoftObjectPtr puts a weak cache in front of such a path, so repeated lookups
 * can skip the search. TSoftClassPtr keeps a class path and looks it up on each call. Equality
 * compares paths without regard to case, whether or not anything is loaded.
 */
#pragma once
// Soft references: an asset path that is resolved or loaded on demand.

#include "engine/framework/AssetLoading.h"
#include "engine/object/WeakObjectPtr.h"

class FSoftObjectPath {
 public:
  FSoftObjectPath() = default;
  FSoftObjectPath(const FString& Path) : AssetPath(kelvo::assets::NormalizeObjectPath(Path)) {}  // NOLINT
  // A null pointer becomes an empty string here, before the string constructor could be handed it.
  FSoftObjectPath(const char* Path) : FSoftObjectPath(FString(Path ? Path : "")) {}              // NOLINT
  static FSoftObjectPath FromObject(const UObject* Object) {
    return Object ? FSoftObjectPath(Object->GetPathName()) : FSoftObjectPath();
  }

  bool IsNull() const noexcept { return AssetPath.empty(); }
  // Says only that a path is set; the object it names may be unloaded or not exist.
  bool IsValid() const noexcept { return !IsNull(); }
  const FString& ToString() const noexcept { return AssetPath; }
  FString GetAssetPathString() const { return AssetPath; }
  FString GetLongPackageName() const;
  FString GetAssetName() const;
  // The object when it is in memory.
  UObject* ResolveObject() const { return IsNull() ? nullptr : StaticFindObject(AssetPath); }
  // Finds or loads it.
  UObject* TryLoad() const { return IsNull() ? nullptr : StaticLoadObject(nullptr, AssetPath); }
  void Reset() { AssetPath.clear(); }

  friend bool operator==(const FSoftObjectPath& A, const FSoftObjectPath& B) {
    return kelvo::str::EqualsIgnoreCase(A.AssetPath, B.AssetPath);
  }

 private:
  FString AssetPath;
};

template <class T>
class TSoftObjectPtr {
 public:
  TSoftObjectPtr() = default;
  TSoftObjectPtr(const FSoftObjectPath& Path) : Path(Path) {}                                     // NOLINT
  TSoftObjectPtr(const T* Object) : Path(FSoftObjectPath::FromObject(Object)), Cached(Object) {}  // NOLINT

  bool IsNull() const noexcept { return Path.IsNull(); }
  const FSoftObjectPath& ToSoftObjectPath() const noexcept { return Path; }
  // The object it already points to, or the one at its path when loaded.
  T* Get() const {
    // The cached object wins while it is alive. Once it is gone, the path search can pick up a new
    // object at the same path.
    if (T* Alive = Cached.Get()) return Alive;
    T* Found = Cast<T>(Path.ResolveObject());
    // An object of another type casts to null and is not cached, so the next call searches again.
    if (Found) Cached = Found;
    return Found;
  }
  T* LoadSynchronous() const {
    if (T* Found = Get()) return Found;
    T* Loaded = Cast<T>(Path.TryLoad());
    if (Loaded) Cached = Loaded;
    return Loaded;
  }
  // Both parts have to go: Get asks Cached first, so a leftover would still be returned with an
  // empty path.
  void Reset() {
    Path.Reset();
    Cached.Reset();
  }

  friend bool operator==(const TSoftObjectPtr& A, const TSoftObjectPtr& B) { return A.Path == B.Path; }

 private:
  FSoftObjectPath Path;
  // Mutable so that the const lookups can refresh it.
  mutable TWeakObjectPtr<T> Cached;
};

template <class T>
class TSoftClassPtr {
 public:
  TSoftClassPtr() = default;
  // Kept as given, without the normalizing that FSoftObjectPath does.
  TSoftClassPtr(const FString& Path) : ClassPath(Path) {}                                      // NOLINT
  TSoftClassPtr(const UClass* Class) : ClassPath(Class ? Class->GetPathName() : FString()) {}  // NOLINT

  bool IsNull() const noexcept { return ClassPath.empty(); }
  const FString& ToString() const noexcept { return ClassPath; }
  // Classes are registered at start-up, so finding one is all loading takes.
  UClass* Get() const { return IsNull() ? nullptr : LoadClass<T>(ClassPath); }
  UClass* LoadSynchronous() const { return Get(); }

  friend bool operator==(const TSoftClassPtr& A, const TSoftClassPtr& B) {
    return kelvo::str::EqualsIgnoreCase(A.ClassPath, B.ClassPath);
  }

 private:
  FString ClassPath;
};
