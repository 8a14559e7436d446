#pragma once
// UAwsModelDownloader: fetches one model of the signed-in user from the
// user-data bucket (Users/<uid>/Models/<key>) into the cloud download folder,
// followed by the files the model refers to, its colourway file and its
// images. One get is in flight at a time; every change of state fires
// DownloadStateChange. Keys and companion names that would leave the model's
// folder are refused.

#include <vector>

#include "engine/delegates/Delegates.h"
#include "engine/s3/S3ClientObject.h"

class UKelvoCloudSubsystem;

enum class EModelDownloadState : uint8 { NOTSTARTED = 0, INPROGRESS = 1, COMPLETE = 2 };

using FOnModelDownloadStateChange = TDynamicMulticastDelegate<EModelDownloadState>;

class UAwsModelDownloader : public UObject {
  KELVO_CLASS(UAwsModelDownloader, UObject)

 public:
  static void RegisterFunctions(UClass& Class);

  FOnModelDownloadStateChange DownloadStateChange;

  void InitDownloader(const FString& InKelvoUserUID, const FString& InModelAwsKey);
  void StartDownload();
  void StopDownload();
  EModelDownloadState GetDownloadState() const { return DownloadState; }
  FString GetModelAwsKey() const { return ModelAwsKey; }
  FString GetModelSaveLocation() const { return ModelSaveLocation; }

  virtual FGetObjectRequest MakeGetObjectRequest(const FString& Key) const;

  // The object key of a companion file named relative to the model's folder.
  FString CompanionKey(const FString& Name) const;
  // Its local path; empty for a name that would leave the model's folder.
  FString CompanionLocalPath(const FString& Name) const;

 protected:
  void OnGetModelFile();
  void OnGetExtraFileComplete();

 private:
  UKelvoCloudSubsystem* FindCloudSubsystem() const;
  void CreateS3Client(bool bCreate);
  void SetDownloadState(EModelDownloadState NewState);
  void GatherCompanionFiles();
  void DownloadNextCompanionFile();
  bool MoveDownloadedFile();
  FString LocalModelsFolder() const;

  US3ClientObject* S3Client = nullptr;
  bool bRequestSucceeded = false;
  FGetObjectResult GetObjectResult;
  ES3Error ErrorType = ES3Error::NONE;
  FString ErrorMessage;
  FString BucketName;
  FString UserUID;
  FString ModelAwsKey;
  FString DownloadingFile;
  FString ModelSaveLocation;
  std::vector<FString> ReferencedFiles;
  std::vector<FString> ImageFiles;
  int32 ReferencedFileIndex = 0;
  int32 ImageFileIndex = 0;
  EModelDownloadState DownloadState = EModelDownloadState::NOTSTARTED;
  bool bImagePhase = false;
};
