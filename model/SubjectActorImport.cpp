// Loading a model file into the subject actor and watching its folder.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

#include "desktop/KelvoDirectoryWatcherModule.h"
#include "engine/core/FileHelper.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/image/Texture.h"
#include "model/SubjectActor.h"
#include "model/importer/Importer.h"
#include "model/importer/ScopedDurationLog.h"
#include "session/KelvoSubsystem.h"
#include "session/camera/ActorBounds.h"

namespace {

// Write time and size; (0, -1) when the file cannot be examined.
std::pair<int64, int64> ReadFileStamp(const FString& Path) {
  std::error_code Error;
  const auto Time = std::filesystem::last_write_time(Path, Error);
  if (Error) return {0, -1};
  const auto Size = std::filesystem::file_size(Path, Error);
  if (Error) return {0, -1};
  return {static_cast<int64>(Time.time_since_epoch().count()), static_cast<int64>(Size)};
}

// An editor saves in place (modified) or writes a new file over the old one (added).
bool IsSave(EDirectoryChangeAction Action) {
  return Action == EDirectoryChangeAction::Modified || Action == EDirectoryChangeAction::Added;
}

void ReportImportFailure(const FString& FileName, const FString& Why) {
  KELVO_LOG(LogKelvo, Warning, "The model %s cannot be imported: %s", FileName.c_str(), Why.c_str());
}

}  // namespace

FString ASubjectActor::ImportScene(FString FileName, bool bReimport) {
  UKelvoSubsystem* Hub = UKelvoSubsystem::Get(this);
  if (FileName.empty()) FileName = GetModelOpenFileName(Hub ? Hub->LastFileName : FString());
  if (FileName.empty()) return FString();
  if (!FPaths::FileExists(FileName)) {
    std::error_code Error;
    const std::filesystem::file_status Status = std::filesystem::status(FileName, Error);
    ReportImportFailure(FileName, !std::filesystem::exists(Status)        ? "it does not exist"
                                  : std::filesystem::is_directory(Status) ? "it is a folder"
                                                                          : "it is not a regular file");
    return FileName;
  }

  CallFunctionByName<void()>("PreSubjectChange");
  if (!bReimport) SetActorTransform(FTransform::Identity());
  Clear(!bReimport);

  const FScopedDurationLog Duration(kelvo::str::Printf("Import Scene: %s", FileName.c_str()));
  ModelFileName = FPaths::ConvertRelativePathToFull(FileName);
  ModelFileStamp = ReadFileStamp(ModelFileName);
  const FString Extension = FPaths::GetExtension(ModelFileName);
  ExtraModelLoadFiles.clear();

  UClass* ImporterClass = UImporter::FindImporterClass(Extension);
  if (!ImporterClass)
    ReportImportFailure(ModelFileName, kelvo::str::Printf("no importer reads \"%s\" files", Extension.c_str()));
  // Without an importer the model stays empty but still gets its finishing pass.
  UImporter* Importer = NewObject<UImporter>(this, ImporterClass);
  bool bImported = false;
  if (Importer) {
    Importer->FileName = ModelFileName;
    Importer->Subject = this;
    bImported = Importer->Import() && ImporterClass;
    if (UClass* HandOff = bImported ? nullptr : Importer->GetHandOffClass(); HandOff && HandOff->CanConstruct()) {
      if (UImporter* Next = NewObject<UImporter>(this, HandOff)) {
        Next->FileName = ModelFileName;
        Next->Subject = this;
        Importer = Next;
        bImported = Importer->Import();
      }
    }
    if (!bImported && ImporterClass) ReportImportFailure(ModelFileName, "the importer could not read it");
    Importer->Finalize();
    // A file read without error can still hold nothing to show (an empty STL, say).
    if (bImported && !HasMeshSections()) {
      bImported = false;
      ReportImportFailure(ModelFileName, "it holds no geometry");
    }
    // Used once. It is not marked as garbage: the components it made may
    // live inside it, owned by this actor through it.
  }

  // An unattended job must not take an empty studio for its model: without a
  // name the render sees that nothing was imported and fails.
  if (!bImported && Hub && Hub->IsAutomatedRendering()) ModelFileName.clear();
  if (Hub) Hub->SetLastFileName(FileName);
  WatchModelFolder();
  MeasureBounds(true);

  if (!bReimport) {
    FitToSceneVolumes(Hub ? Hub->GetCurrentSceneLevel() : nullptr);
    ImportOffset = LocOffsetFromOrigin = GetActorLocation();
    ImportScale = GetActorScale3D();
    const FVector Centre = GetWorldBounds().GetCenter();
    const double Limit = static_cast<double>(0.01f);
    if (std::abs(ImportOffset.X - Centre.X) <= Limit && std::abs(ImportOffset.Y - Centre.Y) <= Limit &&
        std::abs(ImportOffset.Z - Centre.Z) <= Limit)
      bSmartOrigin = true;
  }

  if (Hub) Hub->OnCurrentSubjectChanged.Broadcast(this);
  return FileName;
}

void ASubjectActor::WatchModelFolder() {
  const FString Folder = FPaths::GetPath(ModelFileName);
  if (kelvo::str::EqualsIgnoreCase(Folder, WatchedFolder)) return;
  if (!DirectoryWatcher) DirectoryWatcher = KelvoDirectoryWatcherModule::GetDirectoryWatcher();
  StopWatching();
  WatchedFolder = Folder;
  if (!DirectoryWatcher) return;
  DirectoryWatcher->RegisterDirectoryCallback(
      WatchedFolder,
      FDirectoryChangedCallback::CreateWeakLambda(
          this, [this](const std::vector<FDirectoryChange>& Changes) { OnModelFolderChanged(Changes); }),
      WatchHandle, 0);
}

void ASubjectActor::StopWatching() {
  if (DirectoryWatcher && WatchHandle.IsValid())
    DirectoryWatcher->UnregisterDirectoryCallback(WatchedFolder, WatchHandle);
  WatchHandle.Reset();
}

void ASubjectActor::OnModelFolderChanged(const std::vector<FDirectoryChange>& Changes) {
  if (!::IsValid(this) || IsActorBeingDestroyed()) return;
  // Only the model and its textures matter: a render saved beside the model
  // must not hold up the game thread.
  const auto Matters = [this](const FDirectoryChange& Change) {
    if (!IsSave(Change.Action)) return false;
    const FString Changed = FPaths::GetNormalizedFilename(Change.Filename);
    return kelvo::str::EqualsIgnoreCase(Changed, ModelFileName) || ImagePathToTextureMap.FindRef(Changed) != nullptr;
  };
  if (std::none_of(Changes.begin(), Changes.end(), Matters)) return;
  // Editors often write a file in several steps; give the save a moment to land.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));

  // One save can arrive as a burst of events: each file is handled once per call.
  std::vector<FString> Handled;
  for (const FDirectoryChange& Change : Changes) {
    if (!IsSave(Change.Action)) continue;
    const FString Changed = FPaths::GetNormalizedFilename(Change.Filename);
    bool bSeen = false;
    for (const FString& Done : Handled) bSeen = bSeen || kelvo::str::EqualsIgnoreCase(Done, Changed);
    if (bSeen) continue;
    Handled.push_back(Changed);

    if (kelvo::str::EqualsIgnoreCase(Changed, ModelFileName)) {
      // Later events of a save that has already been read change nothing.
      if (ReadFileStamp(ModelFileName) != ModelFileStamp) ImportScene(ModelFileName, true);
      continue;
    }
    UTexture2D* Cached = ImagePathToTextureMap.FindRef(Changed);
    if (!::IsValid(Cached) || !FPaths::FileExists(Changed)) continue;
    std::vector<uint8> Bytes;
    if (FFileHelper::LoadFileToArray(Bytes, Changed))
      UImporter::CreateTextureFromFileData(Bytes, FPaths::GetBaseFilename(Changed), Cached->SRGB, Cached);
  }
}

void ASubjectActor::MeasureBounds(bool bIncludePivot) {
  Bounds = kelvo::camera::MeasureActorBounds(this, {}, bIncludePivot);
  const FVector Half = Bounds.GetExtent();
  // A box of no size, or one a malformed file made infinite, cannot place the model.
  const double SizeSquared = Half.SizeSquared();
  if (!Bounds.IsValid || !(SizeSquared > 0) || !std::isfinite(SizeSquared)) Bounds = DefaultBounds();
  InvalidateBoundsCache();
}
