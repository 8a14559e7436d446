#include "model/textures/ImporterTextureOpener.h"

#include <vector>

#include "desktop/KDesktopPlatformModule.h"
#include "engine/core/Paths.h"
#include "model/SubjectActor.h"
#include "model/importer/Importer.h"
#include "session/KelvoSubsystem.h"

namespace {

// The first file chosen in the open-image dialog, as a full path; empty for none.
FString ChooseImageFile() {
  DesktopServices* Services = KDesktopPlatformModule::GetDesktopServices();
  std::vector<FString> Chosen;
  if (!Services ||
      !Services->ShowOpenFileDialog(nullptr, FImporterTextureOpener::DialogTitle, FString(), FString(),
                                    FImporterTextureOpener::DialogFileTypes, EFileDialogFlags::None, Chosen) ||
      Chosen.empty())
    return FString();
  return Chosen.front();
}

bool HasPixels(const UTexture2D* Texture) { return Texture && !Texture->PlatformData.Mips.empty(); }

}  // namespace

UTexture2D* FImporterTextureOpener::OpenTexture(const FString& FileName) {
  FString Path = FileName.empty() ? ChooseImageFile() : FileName;
  if (Path.empty()) return nullptr;
  if (FPaths::IsRelative(Path)) Path = FPaths::ConvertRelativePathToFull(Path);

  const UKelvoSubsystem* Owner = Hub.Get();
  ASubjectActor* Subject = Owner ? Owner->GetCurrentSubject() : nullptr;
  if (!IsValid(Subject)) Subject = nullptr;
  TStrongObjectPtr<UImporter> Importer(NewObject<UImporter>(GetTransientPackage()));
  // The image's own folder is where a missing file is looked for again, not
  // the working folder.
  Importer->FileName = Path;
  Importer->Subject = Subject;
  UTexture2D* Texture = Importer->LoadImage(Path, false);
  Importer->WaitForTextureLoadingTasks();
  if (HasPixels(Texture)) return Texture;
  // A file that held no image is not kept: once mended it is read again.
  if (Texture && Subject)
    for (const FString& Key : Subject->ImagePathToTextureMap.GetKeys())
      if (Subject->ImagePathToTextureMap.FindRef(Key) == Texture) Subject->ImagePathToTextureMap.Remove(Key);
  return nullptr;
}
