#pragma once
// UKelvoCloudSubsystem: the cloud module's game-instance subsystem. It owns
// the local cloud download folder ("Aws/" in the user's temporary folder),
// the bookkeeping of model and content-pack downloads, the render folders of
// a cloud machine and their uploads, and a few file utilities for the content.

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "engine/core/String.h"
#include "engine/delegates/Delegates.h"
#include "engine/framework/Subsystem.h"
#include "session/services/KelvoCloudFolders.h"

class UAwsRenderUploader;
class UTransferHandle;
class UUserWidget;
class IModelFileGatherer;

using FOnNewRenderUploads = TDynamicMulticastDelegate<UAwsRenderUploader*>;

class UKelvoCloudSubsystem : public UGameInstanceSubsystem, public IKelvoCloudFolders {
  KELVO_CLASS(UKelvoCloudSubsystem, UGameInstanceSubsystem)

 public:
  static void RegisterFunctions(UClass& Class);

  // Handles of content-pack downloads in progress.
  std::vector<UTransferHandle*> DlcHandlerList;
  FOnNewRenderUploads OnNewRenderUploads;
  // The cloud model folder the content has open; native code leaves it alone.
  FString OpenS3ModelFolder;

  // Both empty the cloud download folder; Deinitialize first lets running
  // render uploads finish, so that no render is lost.
  void Initialize(FSubsystemCollectionBase& Collection) override;
  void Deinitialize() override;

  void AddDownloadingPlugin(const FString& PluginName, UUserWidget* PluginWidget);
  void RemoveDownloadingPlugin(const FString& PluginName);
  UUserWidget* GetDownloadingPluginRow(const FString& PluginName) const;
  UObject* GetDownloadingModel(const FString& ModelKey) const;
  // The file of an earlier finished download of the key while it exists.
  FString GetModelSavedLocation(const FString& ModelKey);
  // The user's temporary folder followed by "Aws/"; empty when there is no
  // private temporary folder.
  FString GetCloudDownloadDirectory() const;
  bool FileExists(const FString& MyFile) const;
  bool IsFileReadOnly(const FString& MyFile) const;
  bool DeleteFile(const FString& MyFile) const;
  void ListAllPakFiles() const {}
  // Mounts a downloaded pack (order 0) at MountPoint, or at its own mount
  // point when that is empty, and maps the root its registry folder names
  // ("/<Name>/") to its content, so that its scenes, HDR environments and
  // materials join the hub's rows. Each pack keeps its own root. False, logged,
  // when it cannot be mounted.
  bool MountPak(const FString& PakFileName, const FString& MountPoint);
  // Bound to every uploader's OnUploadComplete.
  void RenderUploadsCompleted(FString UploadedDirectory);

  void AddDownloadingModel(const FString& ModelKey, UObject* Downloader);
  void FinishDownloadingModel(const FString& ModelKey, const FString& SavedFile);

  // A new folder for the renders of a cloud machine: the download folder,
  // "Renders" and the local time ("2024.05.01-10.20.30"), with "_1" appended
  // when that equals the previous answer. Not created here; empty when there
  // is no download folder (never the filesystem root).
  FString MakeRenderDirectory() override;
  // Uploads the last render folder under the user's "Renders" prefix.
  void UploadRenders(const FString& UserId) override;
  void CallWhenRenderUploadsEnd(std::function<void(int32 NotUploaded)> Done) override;
  bool HasActiveRenderUploads() const { return !ActiveRenderUploads.empty(); }
  UAwsRenderUploader* FindRenderUpload(const FString& Folder) const;

  const FString& GetLastRenderDirectory() const { return LastRenderDirectory; }

  // What lists the files a model needs (the importers'); the model download
  // fetches only the model and its colourway file without one.
  void SetModelFileGatherer(std::shared_ptr<IModelFileGatherer> Gatherer) { ModelFileGatherer = std::move(Gatherer); }
  IModelFileGatherer* GetModelFileGatherer() const { return ModelFileGatherer.get(); }

 private:
  void DeleteCloudDownloadDirectory() const;
  void FinishRenderUploads();

  FString RenderUploadUserId;
  // Object keys and local paths compare with letter case, as S3 and Linux do.
  std::map<FString, TWeakObjectPtr<UObject>> DownloadingModels;
  std::map<FString, FString> ModelSavedLocations;
  std::map<FString, TWeakObjectPtr<UUserWidget>> DownloadingPluginRowWidgets;
  FString LastRenderDirectory;
  std::map<FString, UAwsRenderUploader*> ActiveRenderUploads;
  int32 NotUploadedRenderFiles = 0;
  std::vector<std::function<void(int32)>> RenderUploadsEndListeners;
  std::shared_ptr<IModelFileGatherer> ModelFileGatherer;
};
