#pragma once
// UImporter: base of the model importers. It owns what they share: the
// finishing pass of every import (mesh numbering, the "Embedded" colourway,
// component registration, the wait for textures) and texture loading, where
// image files are decoded on the thread pool while the game thread goes on
// building meshes. A bare UImporter also turns single image files into
// textures outside a model import.

#include <memory>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/Map.h"
#include "engine/core/Name.h"
#include "engine/core/String.h"
#include "engine/image/Texture.h"
#include "engine/object/Object.h"
#include "model/importer/ImageLoadTask.h"

class ASubjectActor;
class USceneComponent;

class UImporter : public UObject {
  KELVO_CLASS(UImporter, UObject)

 public:
  UImporter() = default;

  // The importer class for a model file extension (any letter case): the glTF
  // importer for "gltf" and "glb", else an importer that lists the extension,
  // else the Assimp importer; null when there is none.
  static UClass* FindImporterClass(const FString& Extension);
  // Waits for any decode still running: a task never outlives its texture's importer.
  ~UImporter() override;

  // Extensions without the dot; the base reads nothing.
  virtual TSet<FString> GetSupportedExtensions() const;
  // Reads FileName into components below the subject; the base does nothing.
  virtual bool Import();
  // After a failed Import: the importer class that reads this file instead
  // (the glTF importer hands glTF 1.0 files to assimp); null when none does.
  UClass* GetHandOffClass() const { return HandOffClass; }
  // The files that must travel with the model; the base lists nothing.
  virtual void GatherModelFiles(std::vector<FString>& ModelFiles, std::vector<FString>& TextureFiles);
  // Numbers the meshes, builds "Embedded", loads the colourway file, registers
  // the components and waits for the textures. Needs Subject.
  virtual bool Finalize();

  // Game thread. A texture (without pixels until its decode has run) for the
  // image at Path, relative paths taken from the model's folder; the cached
  // one when there is one; null when no file is found.
  UTexture2D* LoadImage(FString Path, bool bSRGB);
  // Finishes every queued decode (running unstarted ones here) and empties the list.
  void WaitForTextureLoadingTasks();
  UTexture2D* FindCachedTexture(const FString& Key) const;

  // Decodes image bytes into a new texture or into Texture (refilled in
  // place). Null when the bytes are no image that can be read; an unknown
  // format gives back Texture unchanged.
  static UTexture2D* CreateTextureFromFileData(std::span<const uint8> FileData, const FString& ImageName, bool bSRGB,
                                               UTexture2D* Texture);
  // Null for a non-positive size. Pixels shorter than the mip leave the rest
  // black; extra bytes are ignored.
  static UTexture2D* CreateTexture(std::span<const uint8> Pixels, int32 SizeX, int32 SizeY, EPixelFormat PixelFormat,
                                   const FName& Name, bool bSRGB, UTexture2D* Texture);
  // The same from decoded pixels, which the texture takes over; their mips
  // when MakeMips made them, else made here. Null without pixels.
  static UTexture2D* CreateTexture(FImageFilePixels&& Pixels, const FName& Name, bool bSRGB, UTexture2D* Texture);
  // Up to 16 box-filtered levels below mip 0, while both sides are at least 2.
  static void GenerateMips(UTexture2D* Texture);

  // Name, or Name_1, Name_2 … when taken (ignoring case); the result is recorded.
  FString MakeUniqueComponentName(const FString& Name);
  FString MakeUniqueImageName(const FString& Name);

  // Full path of the model file; its folder is the base of relative image paths.
  FString FileName;
  // When set, LoadImage finds and reads image files only inside this folder,
  // symlinks resolved: a model's files cannot lead out of its folder.
  FString ConfineImagesToFolder;
  // The actor that receives the import and owns the texture cache; not owned.
  ASubjectActor* Subject = nullptr;
  // Decodes queued by LoadImage, in queueing order.
  std::vector<std::unique_ptr<FImageLoadAsyncTask>> TextureLoadTasks;
  // Every component the import created, in creation order.
  std::vector<USceneComponent*> ImportedComponents;
  std::vector<FString> UsedComponentNames;
  std::vector<FString> UsedImageNames;

 protected:
  UClass* HandOffClass = nullptr;

 private:
  // Lower-cased names of a Used… list and the next number to try per base
  // name, so that naming stays linear in the number of names.
  struct FNameIndex {
    std::unordered_set<FString> Taken;
    std::unordered_map<FString, int32> NextNumber;
    std::size_t Indexed = 0;  // entries of the list already in Taken
  };
  static FString MakeUniqueName(std::vector<FString>& Used, FNameIndex& Index, const FString& Name);

  FNameIndex ComponentNameIndex;
  FNameIndex ImageNameIndex;

  void FinalizeMeshes();
  void CreateColorways();
  void RegisterComponents();
};
