/*
 * Chooses the importer class for a model file and turns image paths into textures whose pixels
 * arrive later. LoadImage settles on one existing file, caches a texture under that path on the
 * Subject and queues its decode, so callers can use the pointer straight away. The pixels go in
 * when WaitForTextureLoadingTasks runs on the game thread, from Finalize or the destructor. The
 * naming half keeps component and image names unique through an index that catches up with its
 * list on each call.
 */
#include "model/importer/Importer.h"

#include <algorithm>

#include "engine/core/ConfinedFile.h"
#include "engine/core/Paths.h"
#include "model/SubjectActor.h"

KELVO_IMPLEMENT_CLASS(UImporter, "Importer", "/Script/KELVO")

namespace {

FString ReplaceQuestionMarks(FString Path) {
  for (std::size_t At = Path.find("???"); At != FString::npos; At = Path.find("???", At + 1))
    Path.replace(At, 3, 1, '_');
  return Path;
}

bool ReadsExtension(UClass* Class, const FString& Extension) {
  // The class's own answer, from a throwaway instance that joins no world.
  const std::unique_ptr<UObject> Probe = Class ? Class->Construct() : nullptr;
  const auto* Importer = dynamic_cast<const UImporter*>(Probe.get());
  return Importer && Importer->GetSupportedExtensions().Contains(Extension);
}

}  // namespace

UClass* UImporter::FindImporterClass(const FString& Extension) {
  // A class found by name could be unrelated to UImporter or abstract, so both are checked; the
  // derived classes in the loop below only need the construction check.
  const auto Usable = [](UClass* Class) { return Class && Class->IsChildOf(StaticClass()) && Class->CanConstruct(); };
  const bool bGltf = kelvo::str::EqualsIgnoreCase(Extension, "gltf") || kelvo::str::EqualsIgnoreCase(Extension, "glb");
  // If this class is not usable, a glTF extension goes on to the loop but is barred from the last
  // fallback, so it can end in null.
  if (UClass* Gltf = FClassRegistry::Get().Find(FName("GLTFImporter")); bGltf && Usable(Gltf)) return Gltf;
  for (UClass* Class : FClassRegistry::Get().GetDerivedClasses(StaticClass()))
    if (Class->CanConstruct() && ReadsExtension(Class, Extension)) return Class;
  // assimp detects many formats by content, whatever the file is called.
  if (UClass* Assimp = FClassRegistry::Get().Find(FName("AssimpImporter")); !bGltf && Usable(Assimp)) return Assimp;
  return nullptr;
}

UImporter::~UImporter() { WaitForTextureLoadingTasks(); }

TSet<FString> UImporter::GetSupportedExtensions() const { return {}; }

bool UImporter::Import() { return false; }

void UImporter::GatherModelFiles(std::vector<FString>& ModelFiles, std::vector<FString>& TextureFiles) {
  (void)ModelFiles, (void)TextureFiles;
}

UTexture2D* UImporter::FindCachedTexture(const FString& Key) const {
  // The cache lives on the subject, so without one every LoadImage call makes a new texture.
  return Subject ? Subject->ImagePathToTextureMap.FindRef(Key) : nullptr;
}

UTexture2D* UImporter::LoadImage(FString Path, bool bSRGB) {
  const FString ModelFolder = FPaths::GetPath(FileName);
  if (FPaths::IsRelative(Path)) Path = FPaths::ConvertRelativePathToFull(ModelFolder, Path);
  if (UTexture2D* Cached = FindCachedTexture(Path)) return Cached;

  const auto Exists = [this](const FString& Candidate) {
    return ConfineImagesToFolder.empty() ? FPaths::FileExists(Candidate)
                                         : kelvo::file::IsConfinedFile(ConfineImagesToFolder, Candidate);
  };
  if (!Exists(Path)) {
    // Models often name a folder that did not travel with them: look beside the model.
    Path = FPaths::ConvertRelativePathToFull(ModelFolder, FPaths::GetCleanFilename(Path));
    // The cache is keyed by the path finally found, so each rewritten path is looked up again. A
    // second request for a missing "textures/wood.png" hits here under the model folder's
    // "wood.png".
    if (UTexture2D* Cached = FindCachedTexture(Path)) return Cached;
    if (!Exists(Path)) {
      // Some exporters write characters they cannot encode as "???".
      Path = ReplaceQuestionMarks(Path);
      if (UTexture2D* Cached = FindCachedTexture(Path)) return Cached;
      if (!Exists(Path)) return nullptr;
    }
  }

  UPackage* Transient = GetTransientPackage();
  // Files of the same base name in different folders would otherwise clash in the transient
  // package.
  const FName TextureName =
      FUObjectArray::Get().MakeUniqueName(UTexture2D::StaticClass(), FName(FPaths::GetBaseFilename(Path)), Transient);
  auto* Texture = NewObject<UTexture2D>(Transient, nullptr, TextureName);
  if (!Texture) return nullptr;
  Texture->SRGB = bSRGB;
  // Cached before the decode starts, so a later request for the same file shares this texture and
  // its one decode.
  if (Subject) Subject->ImagePathToTextureMap.Add(Path, Texture);

  auto Task = std::make_unique<FImageLoadAsyncTask>(Texture, Path, ConfineImagesToFolder);
  Task->StartBackgroundTask();
  TextureLoadTasks.push_back(std::move(Task));
  return Texture;
}

void UImporter::WaitForTextureLoadingTasks() {
  for (const std::unique_ptr<FImageLoadAsyncTask>& Task : TextureLoadTasks) {
    // FillTexture reads what the worker wrote, so it must come after the task has completed.
    Task->EnsureCompletion(true);
    Task->GetTask().FillTexture();
  }
  TextureLoadTasks.clear();
}

FString UImporter::MakeUniqueName(std::vector<FString>& Used, FNameIndex& Index, const FString& Name) {
  // The name lists are public and can change between calls. A shorter list rebuilds the index from
  // nothing; added entries are picked up by the loop below.
  if (Index.Indexed > Used.size()) Index = FNameIndex();
  for (; Index.Indexed < Used.size(); ++Index.Indexed) Index.Taken.insert(kelvo::str::ToLower(Used[Index.Indexed]));
  // Numbers below the base's counter were taken when they were passed, and
  // names are never given back, so the search resumes there.
  const FString Base = kelvo::str::ToLower(Name);
  FString Candidate = Name;
  if (Index.Taken.contains(Base)) {
    // With an empty list, "Wheel", "wheel", "Wheel" give "Wheel", "wheel_1", "Wheel_2": the
    // counter is shared across letter case, while the result keeps the caller's spelling.
    int32& Number = Index.NextNumber.try_emplace(Base, 1).first->second;
    for (;; ++Number) {
      Candidate = Name + "_" + std::to_string(Number);
      if (!Index.Taken.contains(kelvo::str::ToLower(Candidate))) break;
    }
    ++Number;
  }
  Used.push_back(Candidate);
  Index.Taken.insert(kelvo::str::ToLower(Candidate));
  Index.Indexed = Used.size();
  return Candidate;
}

FString UImporter::MakeUniqueComponentName(const FString& Name) {
  return MakeUniqueName(UsedComponentNames, ComponentNameIndex, Name);
}

FString UImporter::MakeUniqueImageName(const FString& Name) {
  return MakeUniqueName(UsedImageNames, ImageNameIndex, Name);
}
