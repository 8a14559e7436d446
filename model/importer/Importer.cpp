#include "model/importer/Importer.h"

#include <algorithm>

#include "engine/core/Paths.h"
#include "model/SubjectActor.h"

KELVO_IMPLEMENT_CLASS(UImporter, "Importer", "/Script/KELVO")

namespace {

FString MakeUniqueName(std::vector<FString>& Used, const FString& Name) {
  const auto Taken = [&Used](const FString& Candidate) {
    return std::any_of(Used.begin(), Used.end(),
                       [&](const FString& Other) { return kelvo::str::EqualsIgnoreCase(Other, Candidate); });
  };
  FString Candidate = Name;
  for (int32 Number = 1; Taken(Candidate); ++Number) Candidate = Name + "_" + std::to_string(Number);
  Used.push_back(Candidate);
  return Candidate;
}

FString ReplaceQuestionMarks(FString Path) {
  for (std::size_t At = Path.find("???"); At != FString::npos; At = Path.find("???", At + 1)) Path.replace(At, 3, "_");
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
  const auto Usable = [](UClass* Class) { return Class && Class->IsChildOf(StaticClass()) && Class->CanConstruct(); };
  const bool bGltf = kelvo::str::EqualsIgnoreCase(Extension, "gltf") || kelvo::str::EqualsIgnoreCase(Extension, "glb");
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
  return Subject ? Subject->ImagePathToTextureMap.FindRef(Key) : nullptr;
}

UTexture2D* UImporter::LoadImage(FString Path, bool bSRGB) {
  const FString ModelFolder = FPaths::GetPath(FileName);
  if (FPaths::IsRelative(Path)) Path = FPaths::ConvertRelativePathToFull(ModelFolder, Path);
  if (UTexture2D* Cached = FindCachedTexture(Path)) return Cached;

  if (!FPaths::FileExists(Path)) {
    // Models often name a folder that did not travel with them: look beside the model.
    Path = FPaths::ConvertRelativePathToFull(ModelFolder, FPaths::GetCleanFilename(Path));
    if (UTexture2D* Cached = FindCachedTexture(Path)) return Cached;
    if (!FPaths::FileExists(Path)) {
      // Some exporters write characters they cannot encode as "???".
      Path = ReplaceQuestionMarks(Path);
      if (UTexture2D* Cached = FindCachedTexture(Path)) return Cached;
      if (!FPaths::FileExists(Path)) return nullptr;
    }
  }

  UPackage* Transient = GetTransientPackage();
  const FName TextureName =
      FUObjectArray::Get().MakeUniqueName(UTexture2D::StaticClass(), FName(FPaths::GetBaseFilename(Path)), Transient);
  auto* Texture = NewObject<UTexture2D>(Transient, nullptr, TextureName);
  if (!Texture) return nullptr;
  Texture->SRGB = bSRGB;
  if (Subject) Subject->ImagePathToTextureMap.Add(Path, Texture);

  auto Task = std::make_unique<FImageLoadAsyncTask>(Texture, Path);
  Task->StartBackgroundTask();
  TextureLoadTasks.push_back(std::move(Task));
  return Texture;
}

void UImporter::WaitForTextureLoadingTasks() {
  for (const std::unique_ptr<FImageLoadAsyncTask>& Task : TextureLoadTasks) Task->EnsureCompletion(true);
  TextureLoadTasks.clear();
}

FString UImporter::MakeUniqueComponentName(const FString& Name) { return MakeUniqueName(UsedComponentNames, Name); }

FString UImporter::MakeUniqueImageName(const FString& Name) { return MakeUniqueName(UsedImageNames, Name); }
