#include "cloud/storage/KelvoCloudSubsystem.h"

#include <chrono>
#include <thread>

#include <unistd.h>

#include "cloud/storage/AwsRenderUploader.h"
#include "cloud/storage/StorageKeys.h"
#include "desktop/KDesktopPlatformModule.h"
#include "engine/core/DateTime.h"
#include "engine/core/FileManager.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/framework/GameThreadQueue.h"
#include "engine/pak/PakMount.h"
#include "engine/s3/TransferHandle.h"
#include "engine/widgets/Widget.h"

KELVO_IMPLEMENT_CLASS(UKelvoCloudSubsystem, "KelvoCloudSubsystem", "/Script/KelvoCloudServices")

namespace {

// A renders upload that moves no file on for this long is given up at shut-down.
constexpr auto kUploadShutdownGuard = std::chrono::minutes(30);

// Refuses an empty name and control characters, among them an embedded NUL, which would cut the
// name short once it is passed on as a C string. Slashes pass, because callers give whole paths.
bool IsUsableFileName(const FString& Name) {
  if (Name.empty()) return false;
  // The cast matters where char is signed: the bytes of a UTF-8 name above 0x7F would otherwise be
  // negative and count as control characters.
  for (const char C : Name)
    if (static_cast<unsigned char>(C) < 0x20) return false;
  return true;
}

}  // namespace

void UKelvoCloudSubsystem::RegisterFunctions(UClass& Class) {
  Class.AddMemberFunction("AddDownloadingPlugin", &UKelvoCloudSubsystem::AddDownloadingPlugin);
  Class.AddMemberFunction("RemoveDownloadingPlugin", &UKelvoCloudSubsystem::RemoveDownloadingPlugin);
  Class.AddMemberFunction("GetDownloadingPluginRow", &UKelvoCloudSubsystem::GetDownloadingPluginRow);
  Class.AddMemberFunction("GetDownloadingModel", &UKelvoCloudSubsystem::GetDownloadingModel);
  Class.AddMemberFunction("GetModelSavedLocation", &UKelvoCloudSubsystem::GetModelSavedLocation);
  Class.AddMemberFunction("GetCloudDownloadDirectory", &UKelvoCloudSubsystem::GetCloudDownloadDirectory);
  Class.AddMemberFunction("FileExists", &UKelvoCloudSubsystem::FileExists);
  Class.AddMemberFunction("IsFileReadOnly", &UKelvoCloudSubsystem::IsFileReadOnly);
  Class.AddMemberFunction("DeleteFile", &UKelvoCloudSubsystem::DeleteFile);
  Class.AddMemberFunction("ListAllPakFiles", &UKelvoCloudSubsystem::ListAllPakFiles);
  Class.AddMemberFunction("MountPak", &UKelvoCloudSubsystem::MountPak);
}

// At this point no upload is running and the count of failed renders is 0, so neither guard in the
// delete applies and whatever an earlier run left behind is removed.
void UKelvoCloudSubsystem::Initialize(FSubsystemCollectionBase& Collection) {
  Super::Initialize(Collection);
  DeleteCloudDownloadDirectory();
}

// The order matters: the uploads read their files from the folder that is deleted next, and their
// results set the count that the delete consults.
void UKelvoCloudSubsystem::Deinitialize() {
  FinishRenderUploads();
  DeleteCloudDownloadDirectory();
  // The list holds raw pointers, so entries that are null or no longer valid are skipped.
  for (UTransferHandle* Handle : DlcHandlerList)
    if (::IsValid(Handle)) Handle->Cancel();
  Super::Deinitialize();
}

// Entries leave ActiveRenderUploads only in RenderUploadsCompleted, so the wait runs the
// game-thread queue itself; just sleeping here would hold up the work it waits for. It sleeps 5 ms
// only when Drain returns 0.
void UKelvoCloudSubsystem::FinishRenderUploads() {
  if (ActiveRenderUploads.empty()) return;
  KELVO_LOG(LogKelvoCloud, Display, "Waiting for %zu render upload(s) to finish", ActiveRenderUploads.size());
  // Set once for all uploads together and not extended when one of them ends. A steady clock keeps
  // the wait unaffected by changes to the system time.
  const auto Deadline = std::chrono::steady_clock::now() + kUploadShutdownGuard;
  // Each put ends by itself: a stalled transfer times out.
  while (!ActiveRenderUploads.empty() && std::chrono::steady_clock::now() < Deadline)
    if (FGameThreadQueue::Get().Drain() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (!ActiveRenderUploads.empty())
    KELVO_LOG(LogKelvoCloud, Error, "Render uploads did not finish; their folders are kept");
}

FString UKelvoCloudSubsystem::GetCloudDownloadDirectory() const {
  DesktopServices* Services = KDesktopPlatformModule::GetDesktopServices();
  const FString Temp = Services ? Services->GetUserTempDirectory() : FString();
  // Without a private temporary folder "Aws/" would be relative to the
  // working folder; no folder at all is the safer answer.
  if (Temp.empty()) return {};
  // Joined without a separator, so the temporary directory has to end in a slash: "/tmp/u/"
  // becomes "/tmp/u/Aws/".
  return Temp + "Aws/";
}

void UKelvoCloudSubsystem::DeleteCloudDownloadDirectory() const {
  const FString Folder = GetCloudDownloadDirectory();
  // Renders still on their way up stay, and so do renders that could not go up.
  if (!ActiveRenderUploads.empty()) return;
  // The count is only ever added to, so a single failed render keeps the whole folder, downloads
  // included, until the subsystem goes away.
  if (NotUploadedRenderFiles > 0) {
    KELVO_LOG(LogKelvoCloud, Warning, "Renders that could not be uploaded are kept in %sRenders", Folder.c_str());
    return;
  }
  // The tree delete removes symbolic links themselves, never what they point to.
  if (!Folder.empty() && FPaths::DirectoryExists(Folder)) IFileManager::Get().DeleteDirectory(Folder, false, true);
}

// A null widget is ignored and leaves an existing row in place; a second widget under the same
// name replaces the first.
void UKelvoCloudSubsystem::AddDownloadingPlugin(const FString& PluginName, UUserWidget* PluginWidget) {
  if (PluginWidget) DownloadingPluginRowWidgets[PluginName] = PluginWidget;
}

void UKelvoCloudSubsystem::RemoveDownloadingPlugin(const FString& PluginName) {
  DownloadingPluginRowWidgets.erase(PluginName);
}

// Null means either that the name is unknown or that its widget has been destroyed since it was
// added.
UUserWidget* UKelvoCloudSubsystem::GetDownloadingPluginRow(const FString& PluginName) const {
  const auto Found = DownloadingPluginRowWidgets.find(PluginName);
  return Found == DownloadingPluginRowWidgets.end() ? nullptr : Found->second.Get();
}

UObject* UKelvoCloudSubsystem::GetDownloadingModel(const FString& ModelKey) const {
  const auto Found = DownloadingModels.find(ModelKey);
  return Found == DownloadingModels.end() ? nullptr : Found->second.Get();
}

// Checks the disk on each call and drops an entry whose file is gone, which is why this getter is
// not const.
FString UKelvoCloudSubsystem::GetModelSavedLocation(const FString& ModelKey) {
  const auto Found = ModelSavedLocations.find(ModelKey);
  if (Found == ModelSavedLocations.end()) return {};
  if (FPaths::FileExists(Found->second)) return Found->second;
  ModelSavedLocations.erase(Found);
  return {};
}

bool UKelvoCloudSubsystem::FileExists(const FString& MyFile) const {
  return IsUsableFileName(MyFile) && FPaths::FileExists(MyFile);
}

// The existence test comes first because access also fails for a missing file, which would then be
// reported as read-only.
bool UKelvoCloudSubsystem::IsFileReadOnly(const FString& MyFile) const {
  return FileExists(MyFile) && ::access(MyFile.c_str(), W_OK) != 0;
}

bool UKelvoCloudSubsystem::DeleteFile(const FString& MyFile) const {
  return FileExists(MyFile) && IFileManager::Get().Delete(MyFile, false, false, false);
}

void UKelvoCloudSubsystem::AddDownloadingModel(const FString& ModelKey, UObject* Downloader) {
  if (!ModelKey.empty() && Downloader) DownloadingModels[ModelKey] = Downloader;
}

// Ends the key's download whatever its result. With an empty or missing SavedFile no location is
// recorded, and one recorded earlier for the key stays.
void UKelvoCloudSubsystem::FinishDownloadingModel(const FString& ModelKey, const FString& SavedFile) {
  DownloadingModels.erase(ModelKey);
  if (!SavedFile.empty() && FPaths::FileExists(SavedFile)) ModelSavedLocations[ModelKey] = SavedFile;
}

bool UKelvoCloudSubsystem::MountPak(const FString& PakFileName, const FString& MountPoint) {
  const FPakMountOutcome Outcome = MountPakWithContentRoot(PakFileName, 0, MountPoint);
  switch (Outcome.Result) {
    case EPakMountResult::Mounted:
      KELVO_LOG(LogKelvoCloud, Display, "Mounted the content pack %s at %s",
                FPaths::GetCleanFilename(PakFileName).c_str(), Outcome.RootPath.c_str());
      return true;
    case EPakMountResult::NotValid:
      KELVO_LOG(LogKelvoCloud, Error, "The content pack %s cannot be opened: %s", PakFileName.c_str(),
                Outcome.Error.c_str());
      break;
    case EPakMountResult::NoRoot:
      KELVO_LOG(LogKelvoCloud, Error, "The content pack %s names no content root (<Name>/AssetRegistry.bin)",
                PakFileName.c_str());
      break;
    case EPakMountResult::RootTaken:
      KELVO_LOG(LogKelvoCloud, Error, "The content pack %s would replace the application's own content",
                PakFileName.c_str());
      break;
    case EPakMountResult::MountFailed:
      KELVO_LOG(LogKelvoCloud, Error, "The content pack %s could not be mounted", PakFileName.c_str());
      break;
  }
  return false;
}

FString UKelvoCloudSubsystem::MakeRenderDirectory() {
  const FString Download = GetCloudDownloadDirectory();
  if (Download.empty()) return {};
  FString Folder = FPaths::Combine(Download, "Renders", FDateTime::Now().ToString("%Y.%m.%d-%H.%M.%S"));
  // The time goes down to seconds only. Two calls within 10.20.30 would get the same name, so the
  // second one ends in "10.20.30_1".
  if (Folder == LastRenderDirectory) Folder += "_1";
  // UploadRenders takes this remembered folder, so it has to run before the next call here
  // replaces it.
  LastRenderDirectory = Folder;
  return Folder;
}

UAwsRenderUploader* UKelvoCloudSubsystem::FindRenderUpload(const FString& Folder) const {
  const auto Found = ActiveRenderUploads.find(Folder);
  return Found == ActiveRenderUploads.end() ? nullptr : Found->second;
}

void UKelvoCloudSubsystem::UploadRenders(const FString& UserId) {
  const FString Folder = LastRenderDirectory;
  if (Folder.empty() || !FPaths::DirectoryExists(Folder)) return;
  // The user id becomes a segment of every key: one that could climb out of
  // the user's prefix or into another's sends nothing.
  const bool bPlainUser = kelvo::cloud::IsPlainFileName(UserId);
  if (!bPlainUser) {
    // Renders with nobody to own them cannot go up: they count as not uploaded, so they are kept.
    std::vector<FString> Renders;
    IFileManager::Get().FindFiles(Renders, Folder);
    if (Renders.empty()) return;
    NotUploadedRenderFiles += static_cast<int32>(Renders.size());
    KELVO_LOG(LogKelvoCloud, Error, "%zu render file(s) are not uploaded: %s", Renders.size(),
              UserId.empty() ? "no user is signed in" : "the user id is not a plain name");
    return;
  }
  if (ActiveRenderUploads.contains(Folder)) return;
  RenderUploadUserId = UserId;
  UAwsRenderUploader* Uploader = NewObject<UAwsRenderUploader>(this);
  Uploader->OnUploadComplete.AddUObject(this, &UKelvoCloudSubsystem::RenderUploadsCompleted);
  ActiveRenderUploads[Folder] = Uploader;
  Uploader->Setup(RenderUploadUserId, Folder);
  OnNewRenderUploads.Broadcast(Uploader);
  Uploader->StartUpload();
}

// A folder that is not in the map is ignored, so a second report for the same folder cannot add
// its failures twice.
void UKelvoCloudSubsystem::RenderUploadsCompleted(FString UploadedDirectory) {
  const auto Found = ActiveRenderUploads.find(UploadedDirectory);
  if (Found == ActiveRenderUploads.end()) return;
  if (UAwsRenderUploader* Uploader = Found->second) {
    const std::size_t Failed = Uploader->GetFailedFiles().size();
    NotUploadedRenderFiles += static_cast<int32>(Failed);
    if (Failed == 0) {
      KELVO_LOG(LogKelvoCloud, Display, "Uploaded %zu render file(s)", Uploader->GetUploadFiles().size());
    } else {
      KELVO_LOG(LogKelvoCloud, Error, "%zu of %zu render file(s) were not uploaded", Failed,
                Uploader->GetUploadFiles().size());
    }
  }
  ActiveRenderUploads.erase(Found);
  // Listeners wait for the last upload. If two uploads fail on 1 and 2 files, nothing is called
  // after the first, and each listener gets 3 after the second, provided the total started at 0.
  if (!ActiveRenderUploads.empty()) return;
  // A listener may start another upload: each is told once.
  std::vector<std::function<void(int32)>> Listeners;
  // Swapping empties the member before the calls, so a listener that registers again goes into the
  // fresh list instead of changing the one being walked.
  Listeners.swap(RenderUploadsEndListeners);
  for (const auto& Done : Listeners) Done(NotUploadedRenderFiles);
}

// With no upload running, Done is called at once, before this returns; otherwise it is stored
// until the last one ends. An empty function is dropped, since calling it would throw.
void UKelvoCloudSubsystem::CallWhenRenderUploadsEnd(std::function<void(int32 NotUploaded)> Done) {
  if (!Done) return;
  if (ActiveRenderUploads.empty()) return Done(NotUploadedRenderFiles);
  RenderUploadsEndListeners.push_back(std::move(Done));
}
