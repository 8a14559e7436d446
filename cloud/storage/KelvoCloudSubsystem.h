#pragma once
// UKelvoCloudSubsystem: the cloud module's game-instance subsystem. It owns
// the local cloud download folder ("Aws/" in the user's temporary folder) and
// the render folders of a cloud machine, which it uploads after a render.

#include "engine/core/String.h"
#include "engine/framework/Subsystem.h"
#include "session/services/KelvoCloudFolders.h"

class UKelvoCloudSubsystem : public UGameInstanceSubsystem, public IKelvoCloudFolders {
  KELVO_CLASS(UKelvoCloudSubsystem, UGameInstanceSubsystem)

 public:
  static void RegisterFunctions(UClass& Class);

  // Both empty the cloud download folder left by an earlier run.
  void Initialize(FSubsystemCollectionBase& Collection) override;
  void Deinitialize() override;

  // The user's temporary folder followed by "Aws/"; empty when there is no
  // private temporary folder.
  FString GetCloudDownloadDirectory() const;

  // A new folder for the renders of a cloud machine: the download folder,
  // "Renders" and the UTC time ("2024.05.01-10.20.30"), with "_1" appended
  // when that equals the previous answer. Not created here; empty when there
  // is no download folder (never the filesystem root).
  FString MakeRenderDirectory() override;
  // Uploads the last render folder for the user. Storage uploads are not
  // available in this build: it says so in the log and uploads nothing.
  void UploadRenders(const FString& UserId) override;

  const FString& GetLastRenderDirectory() const { return LastRenderDirectory; }

 private:
  void DeleteCloudDownloadDirectory() const;

  FString RenderUploadUserId;
  FString LastRenderDirectory;
};
