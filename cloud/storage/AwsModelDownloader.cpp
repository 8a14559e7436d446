/*
 * Downloads a model and its companion files as a chain of single S3 gets, driven by a small state
 * machine. InitDownloader must come before StartDownload, as it settles the keys and the local
 * target. StartDownload fetches the model, and each completion handler moves the received file
 * into place and asks DownloadNextCompanionFile for the next get until none is left. The gets
 * share one set of result members and one target path, so two must not overlap. SetDownloadState
 * ties each change of state to the client, the cloud subsystem and the listeners.
 */
#include "cloud/storage/AwsModelDownloader.h"

#include "cloud/storage/KelvoCloudSubsystem.h"
#include "cloud/storage/StorageKeys.h"
#include "cloud/storage/StorageSettings.h"
#include "engine/core/FileManager.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/framework/GameInstance.h"
#include "engine/framework/World.h"
#include "session/services/ModelFileGatherer.h"

KELVO_IMPLEMENT_CLASS(UAwsModelDownloader, "AwsModelDownloader", "/Script/KELVO")

void UAwsModelDownloader::RegisterFunctions(UClass& Class) {
  Class.AddMemberFunction("InitDownloader", &UAwsModelDownloader::InitDownloader);
  Class.AddMemberFunction("StartDownload", &UAwsModelDownloader::StartDownload);
  Class.AddMemberFunction("StopDownload", &UAwsModelDownloader::StopDownload);
  Class.AddMemberFunction("GetDownloadState", &UAwsModelDownloader::GetDownloadState);
  Class.AddMemberFunction("GetModelAwsKey", &UAwsModelDownloader::GetModelAwsKey);
  Class.AddMemberFunction("GetModelSaveLocation", &UAwsModelDownloader::GetModelSaveLocation);
}

// Looks for the game instance among the outer objects first and falls back to the world's. The
// result is null when neither leads to one, and callers check for that.
UKelvoCloudSubsystem* UAwsModelDownloader::FindCloudSubsystem() const {
  if (UGameInstance* Instance = GetTypedOuter<UGameInstance>()) return Instance->GetSubsystem<UKelvoCloudSubsystem>();
  const UWorld* World = GetWorld();
  UGameInstance* Instance = World ? World->GetGameInstance() : nullptr;
  return Instance ? Instance->GetSubsystem<UKelvoCloudSubsystem>() : nullptr;
}

// Empty when there is no subsystem or download folder, or when the user id is not a plain file
// name. Callers take an empty folder as a refusal.
FString UAwsModelDownloader::LocalModelsFolder() const {
  const UKelvoCloudSubsystem* Cloud = FindCloudSubsystem();
  const FString Download = Cloud ? Cloud->GetCloudDownloadDirectory() : FString();
  if (Download.empty() || !kelvo::cloud::IsPlainFileName(UserUID)) return {};
  return FPaths::ConvertRelativePathToFull(FPaths::Combine(Download, UserUID, "Models"));
}

void UAwsModelDownloader::InitDownloader(const FString& InKelvoUserUID, const FString& InModelAwsKey) {
  UserUID = InKelvoUserUID;
  ModelAwsKey = InModelAwsKey;
  ModelSaveLocation.clear();
  // A model the subsystem already has a location for counts as complete. The state is assigned
  // directly here, so no listener is told and StartDownload will not fetch it again.
  if (UKelvoCloudSubsystem* Cloud = FindCloudSubsystem()) ModelSaveLocation = Cloud->GetModelSavedLocation(ModelAwsKey);
  if (!ModelSaveLocation.empty()) {
    DownloadState = EModelDownloadState::COMPLETE;
    return;
  }
  DownloadState = EModelDownloadState::NOTSTARTED;
  const FString Folder = LocalModelsFolder();
  // For a key that fails this check the location stays empty, which is how StartDownload knows to
  // refuse it.
  if (!Folder.empty() && kelvo::cloud::IsConfinedRelativePath(ModelAwsKey))
    ModelSaveLocation = FPaths::Combine(Folder, ModelAwsKey);
}

void UAwsModelDownloader::StartDownload() {
  if (UserUID.empty() || ModelAwsKey.empty() || DownloadState != EModelDownloadState::NOTSTARTED) {
    CreateS3Client(false);
    return;
  }
  if (ModelSaveLocation.empty()) {
    KELVO_LOG(LogKelvoCloud, Error, "The cloud model key or user id names no file inside the download folder");
    CreateS3Client(false);
    return;
  }
  // Has to precede MakeGetObjectRequest, because it also loads the bucket name. Without usable
  // settings no client is made, and the state stays NOTSTARTED.
  CreateS3Client(true);
  if (!S3Client) return;
  // CreateS3Client resets the lists and indexes but not this flag. Left true from an earlier
  // attempt, it would make a retry skip the referenced files and the colourway file.
  bImagePhase = false;
  const FGetObjectRequest Request = MakeGetObjectRequest("Users/" + UserUID + "/Models/" + ModelAwsKey);
  // Set before the get is issued, because the completion handlers discard a result that arrives in
  // any other state.
  SetDownloadState(EModelDownloadState::INPROGRESS);
  DownloadingFile = ModelSaveLocation;
  S3Client->GetObject(this, bRequestSucceeded, Request, GetObjectResult, ErrorType, ErrorMessage,
                      FS3Completion::Of(this, &UAwsModelDownloader::OnGetModelFile));
}

// Does nothing unless a download is running. A get that still completes afterwards finds the
// changed state, deletes its file and starts no further one.
void UAwsModelDownloader::StopDownload() {
  if (DownloadState == EModelDownloadState::INPROGRESS) SetDownloadState(EModelDownloadState::NOTSTARTED);
}

// Setting the current state again has no effect, so listeners hear real changes only. Leaving
// INPROGRESS drops the client and the companion lists, and the subsystem gets the saved path on
// completion or an empty one otherwise. Listeners are called last, when all of this is done.
void UAwsModelDownloader::SetDownloadState(EModelDownloadState NewState) {
  if (NewState == DownloadState) return;
  DownloadState = NewState;
  UKelvoCloudSubsystem* Cloud = FindCloudSubsystem();
  if (NewState != EModelDownloadState::INPROGRESS) {
    CreateS3Client(false);
    if (Cloud)
      Cloud->FinishDownloadingModel(ModelAwsKey,
                                    NewState == EModelDownloadState::COMPLETE ? ModelSaveLocation : FString());
  } else if (Cloud) {
    Cloud->AddDownloadingModel(ModelAwsKey, this);
  }
  DownloadStateChange.Broadcast(NewState);
}

// Drops the old client and the companion progress in either case; with false it is purely a
// clean-up.
void UAwsModelDownloader::CreateS3Client(bool bCreate) {
  if (S3Client) S3Client->MarkAsGarbage();
  S3Client = nullptr;
  ReferencedFiles.clear();
  ImageFiles.clear();
  ReferencedFileIndex = 0;
  ImageFileIndex = 0;
  if (!bCreate) return;
  const FStorageSettings Settings = FStorageSettings::Load();
  BucketName = Settings.UserDataBucket;
  S3Client = Settings.MakeClient(Settings.StorageActionsConfiguration(Settings.UserDataRegion));
  if (!S3Client) KELVO_LOG(LogKelvoCloud, Error, "No cloud model download: the storage settings are not usable");
}

FGetObjectRequest UAwsModelDownloader::MakeGetObjectRequest(const FString& Key) const {
  FGetObjectRequest Request;
  Request.bucket = BucketName;
  Request.key = Key;
  return Request;
}

// Companions sit beside the model: for the key cars/a.obj the folder is cars. The name is not
// checked here, so DownloadNextCompanionFile asks CompanionLocalPath first and skips a refused
// name.
FString UAwsModelDownloader::CompanionKey(const FString& Name) const {
  return FPaths::Combine("Users/", UserUID, "/Models", FPaths::GetPath(ModelAwsKey), Name);
}

FString UAwsModelDownloader::CompanionLocalPath(const FString& Name) const {
  const FString Folder = LocalModelsFolder();
  if (Folder.empty() || !kelvo::cloud::IsConfinedRelativePath(Name)) return {};
  return FPaths::Combine(Folder, FPaths::GetPath(ModelAwsKey), Name);
}

// The result's body holds the path of the received file, not its content. It is copied and the
// result cleared first, so the next get cannot pick up an old path.
bool UAwsModelDownloader::MoveDownloadedFile() {
  const FString Got = GetObjectResult.body;
  GetObjectResult = {};
  if (!bRequestSucceeded || Got.empty() || !FPaths::FileExists(Got)) return false;
  if (IFileManager::Get().Move(DownloadingFile, Got, true)) return true;
  KELVO_LOG(LogKelvoCloud, Error, "A downloaded cloud file could not be moved to %s", DownloadingFile.c_str());
  // The received file is of no use once the move has failed, so it is not left behind.
  IFileManager::Get().Delete(Got, false, false, true);
  return false;
}

void UAwsModelDownloader::OnGetModelFile() {
  if (DownloadState != EModelDownloadState::INPROGRESS) {
    if (!GetObjectResult.body.empty()) IFileManager::Get().Delete(GetObjectResult.body, false, false, true);
    return;
  }
  // Without the model itself the download has not happened.
  if (!MoveDownloadedFile()) {
    KELVO_LOG(LogKelvoCloud, Error, "The cloud model could not be downloaded: %s", ErrorMessage.c_str());
    // Going back to NOTSTARTED lets the caller start the download again.
    SetDownloadState(EModelDownloadState::NOTSTARTED);
    return;
  }
  GatherCompanionFiles();
  DownloadNextCompanionFile();
}

void UAwsModelDownloader::OnGetExtraFileComplete() {
  if (DownloadState != EModelDownloadState::INPROGRESS) {
    if (!GetObjectResult.body.empty()) IFileManager::Get().Delete(GetObjectResult.body, false, false, true);
    return;
  }
  // The return value is ignored on purpose of the flow: a companion that is missing or cannot be
  // moved does not stop the rest or fail the model.
  MoveDownloadedFile();
  DownloadNextCompanionFile();
}

// Reads the names out of the model on disk, so it must run after the model was moved into place.
// Without a gatherer both lists stay empty and only the colourway file is asked for.
void UAwsModelDownloader::GatherCompanionFiles() {
  ReferencedFiles.clear();
  ImageFiles.clear();
  if (!FPaths::FileExists(ModelSaveLocation)) return;
  const UKelvoCloudSubsystem* Cloud = FindCloudSubsystem();
  if (const IModelFileGatherer* Gatherer = Cloud ? Cloud->GetModelFileGatherer() : nullptr)
    Gatherer->GatherModelFiles(ModelSaveLocation, ReferencedFiles, ImageFiles);
}

void UAwsModelDownloader::DownloadNextCompanionFile() {
  for (;;) {
    if (DownloadState != EModelDownloadState::INPROGRESS) return;
    FString Name;
    if (!bImagePhase) {
      if (ReferencedFileIndex >= 0 && ReferencedFileIndex < static_cast<int32>(ReferencedFiles.size())) {
        Name = ReferencedFiles[static_cast<std::size_t>(ReferencedFileIndex++)];
      } else {
        // Set at the moment the referenced files run out, so the colourway file is requested just
        // once, between the two lists.
        bImagePhase = true;
        // Gathering is repeated only when no image was found before. The referenced names it
        // returns are thrown away, as their phase is over.
        if (ImageFiles.empty()) {
          // The files fetched so far (a material library) may name images now.
          std::vector<FString> Referenced;
          const UKelvoCloudSubsystem* Cloud = FindCloudSubsystem();
          if (const IModelFileGatherer* Gatherer = Cloud ? Cloud->GetModelFileGatherer() : nullptr;
              Gatherer && FPaths::FileExists(ModelSaveLocation))
            Gatherer->GatherModelFiles(ModelSaveLocation, Referenced, ImageFiles);
          ImageFileIndex = 0;
        }
        Name = FPaths::GetBaseFilename(ModelAwsKey) + ".colorways";
      }
    } else if (ImageFileIndex >= 0 && ImageFileIndex < static_cast<int32>(ImageFiles.size())) {
      Name = ImageFiles[static_cast<std::size_t>(ImageFileIndex++)];
    } else {
      SetDownloadState(EModelDownloadState::COMPLETE);
      return;
    }
    if (Name.empty()) continue;
    const FString Local = CompanionLocalPath(Name);
    if (Local.empty()) {
      KELVO_LOG(LogKelvoCloud, Warning, "A file the cloud model names is outside its folder and is not fetched");
      continue;
    }
    if (!S3Client) {
      SetDownloadState(EModelDownloadState::NOTSTARTED);
      return;
    }
    // MoveDownloadedFile takes its target from this member, so it must be set before the get can
    // complete.
    DownloadingFile = Local;
    S3Client->GetObject(this, bRequestSucceeded, MakeGetObjectRequest(CompanionKey(Name)), GetObjectResult, ErrorType,
                        ErrorMessage, FS3Completion::Of(this, &UAwsModelDownloader::OnGetExtraFileComplete));
    return;
  }
}
