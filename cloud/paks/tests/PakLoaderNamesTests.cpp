// The content reaches the pack library only by name: every function of the
// mounting side and of the contents side answers under its name with the
// parameters the content passes.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "cloud/paks/PakLoaderLibrary.h"
#include "engine/animation/AnimSequence.h"
#include "engine/animation/SkeletalMesh.h"
#include "engine/audio/SoundWave.h"
#include "engine/components/StaticMesh.h"
#include "engine/image/Material.h"
#include "engine/image/MaterialInstanceConstant.h"
#include "engine/image/Texture.h"

namespace {

// Pairs a name with a check whose signature is hidden behind std::function, so functions of
// different types fit into one list. The name is kept for the failure message.
struct FNamedFunction {
  const char* Name;
  std::function<bool(const UClass&)> IsRegistered;
};

// The signature is given as the template argument and the lookup runs only when the check is
// called. The lambda keeps the pointer and not the text, so Name must outlive it; the string
// literals used below do.
template <class Sig>
FNamedFunction Named(const char* Name) {
  return {Name, [Name](const UClass& Class) { return Class.FindFunction<Sig>(Name) != nullptr; }};
}

using FStrings = std::vector<FString>;

TEST(PakLoaderNamesTest, MountingFunctionsAreCallableByName) {
  // Each entry ties a name to a full signature. Renaming a library function or changing its
  // parameters breaks content that calls it by name, and this list has to change with it. The
  // leading UObject* is the target object, which is passed even though the functions are static.
  const std::vector<FNamedFunction> Mounting = {
      Named<bool(UObject*, FString, FString)>("MountPakFile"),
      Named<bool(UObject*, FString)>("MountPakFileEasy"),
      Named<bool(UObject*, FString)>("UnmountPakFile"),
      Named<void(UObject*, FString, FString)>("RegisterMountPoint"),
      Named<void(UObject*, FString, FString)>("UnRegisterMountPoint"),
      Named<void(UObject*, FString)>("LoadPakAssetRegistryFile"),
      Named<bool(UObject*, FString, FString)>("RegisterEncryptionKey"),
      Named<FStrings(UObject*)>("GetMountedPakFilenames"),
      Named<void(UObject*, bool, FString)>("EnableRuntimeLog"),
      Named<void(UObject*, FString)>("RuntimeLog"),
  };
  // EXPECT lets the loop go on, so one run reports each name that is not found.
  for (const FNamedFunction& Function : Mounting)
    EXPECT_TRUE(Function.IsRegistered(*UPakLoaderLibrary::StaticClass())) << Function.Name;
}

TEST(PakLoaderNamesTest, ContentsFunctionsAreCallableByName) {
  // The reference parameters, int64& and FString&, are results handed back to the caller, so the
  // reference is part of the signature being looked up. The typed getters differ in their return
  // type, and GetPakFileSound answers with the base class USoundBase.
  const std::vector<FNamedFunction> Contents = {
      Named<bool(UObject*, FString, int64&)>("IsValidPakFile"),
      Named<FStrings(UObject*, FString, bool)>("GetFilesInPak"),
      Named<FStrings(UObject*, FString, bool)>("GetFilesInPakDirectory"),
      Named<bool(UObject*, FString)>("DoesPakDirectoryExist"),
      Named<UObject*(UObject*, FString)>("GetPakFileObject"),
      Named<UAnimSequence*(UObject*, FString)>("GetPakFileAnimSequence"),
      Named<UMaterial*(UObject*, FString)>("GetPakFileMaterial"),
      Named<UMaterialInstanceConstant*(UObject*, FString)>("GetPakFileMaterialInstanceConstant"),
      Named<USkeletalMesh*(UObject*, FString)>("GetPakFileSkeletalMesh"),
      Named<USoundBase*(UObject*, FString)>("GetPakFileSound"),
      Named<UStaticMesh*(UObject*, FString)>("GetPakFileStaticMesh"),
      Named<UTexture2D*(UObject*, FString)>("GetPakFileTexture2D"),
      Named<UClass*(UObject*, FString)>("GetPakFileClass"),
      Named<bool(UObject*, FString, FString&)>("GetPakFileText"),
      Named<FString(UObject*)>("GetProjectName"),
      Named<FString(UObject*, FString)>("GetShortName"),
      Named<bool(UObject*)>("IsPackagedBuild"),
      Named<FString(UObject*)>("ProjectPersistentDownloadDir"),
      Named<bool(UObject*, FString, FString&)>("TryConvertFilenameToLongPackageName"),
  };
  for (const FNamedFunction& Function : Contents)
    EXPECT_TRUE(Function.IsRegistered(*UPakLoaderLibrary::StaticClass())) << Function.Name;
}

TEST(PakLoaderNamesTest, CallsByNameReachTheLibrary) {
  UObject* Library = nullptr;  // the library's functions are static
  // The lookup gives a pointer to a callable, which is checked for null before it is dereferenced
  // and called with the null target. The short name is what follows the last slash:
  // "/Forest/Materials/M_Red" gives "M_Red".
  const auto* ShortName = UPakLoaderLibrary::StaticClass()->FindFunction<FString(UObject*, FString)>("GetShortName");
  ASSERT_NE(ShortName, nullptr);
  EXPECT_EQ((*ShortName)(Library, "/Forest/Materials/M_Red"), "M_Red");
  const auto* Valid = UPakLoaderLibrary::StaticClass()->FindFunction<bool(UObject*, FString, int64&)>("IsValidPakFile");
  ASSERT_NE(Valid, nullptr);
  // The size goes through the by-name call as a reference. The value 42 must survive because the
  // file does not exist and a failed check writes nothing.
  int64 Size = 42;
  EXPECT_FALSE((*Valid)(Library, "/nonexistent/kelvo.pak", Size));
  EXPECT_EQ(Size, 42);
  EXPECT_EQ(UPakLoaderLibrary::StaticClass()->GetPackageName(), "/Script/PakLoader");
}

}  // namespace
