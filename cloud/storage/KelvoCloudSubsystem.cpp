#include "cloud/storage/KelvoCloudSubsystem.h"

#include "desktop/KDesktopPlatformModule.h"
#include "engine/core/DateTime.h"
#include "engine/core/FileManager.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"

KELVO_IMPLEMENT_CLASS(UKelvoCloudSubsystem, "KelvoCloudSubsystem", "/Script/KelvoCloudServices")

void UKelvoCloudSubsystem::RegisterFunctions(UClass& Class) {
  Class.AddMemberFunction("GetCloudDownloadDirectory", &UKelvoCloudSubsystem::GetCloudDownloadDirectory);
}

void UKelvoCloudSubsystem::Initialize(FSubsystemCollectionBase& Collection) {
  Super::Initialize(Collection);
  DeleteCloudDownloadDirectory();
}

void UKelvoCloudSubsystem::Deinitialize() {
  DeleteCloudDownloadDirectory();
  Super::Deinitialize();
}

FString UKelvoCloudSubsystem::GetCloudDownloadDirectory() const {
  DesktopServices* Services = KDesktopPlatformModule::GetDesktopServices();
  const FString Temp = Services ? Services->GetUserTempDirectory() : FString();
  // Without a private temporary folder "Aws/" would be relative to the
  // working folder; no folder at all is the safer answer.
  if (Temp.empty()) return {};
  return Temp + "Aws/";
}

void UKelvoCloudSubsystem::DeleteCloudDownloadDirectory() const {
  const FString Folder = GetCloudDownloadDirectory();
  if (!Folder.empty() && FPaths::DirectoryExists(Folder)) IFileManager::Get().DeleteDirectory(Folder, false, true);
}

FString UKelvoCloudSubsystem::MakeRenderDirectory() {
  const FString Download = GetCloudDownloadDirectory();
  if (Download.empty()) return {};
  FString Folder = FPaths::Combine(Download, "Renders", FDateTime::UtcNow().ToString("%Y.%m.%d-%H.%M.%S"));
  if (Folder == LastRenderDirectory) Folder += "_1";
  LastRenderDirectory = Folder;
  return Folder;
}

void UKelvoCloudSubsystem::UploadRenders(const FString& UserId) {
  const FString Folder = LastRenderDirectory;
  if (UserId.empty() || Folder.empty() || !FPaths::DirectoryExists(Folder)) return;
  RenderUploadUserId = UserId;
  // The user id is not logged: it names the account.
  KELVO_LOG(LogKelvoCloud, Warning, "Uploading renders is not available in this build; %s stays local",
            Folder.c_str());
}
