#pragma once
// FStorageSettings: the installation's cloud-storage settings (buckets,
// regions, key pair, endpoint) and the two client configurations the storage
// code uses. The secret key is never logged.

#include "engine/s3/S3ClientObject.h"
#include "session/InstallationSettings.h"

struct FStorageSettings {
  FString UserDataBucket;
  FString UserDataRegion = "us-east-1";
  FString ContentBucket;
  FString ContentRegion = "us-west-2";
  FString AccessKeyId;
  FString SecretKey;
  FString Endpoint;
  FString CaFile;
  // Every request's time: this much, plus what its bytes take at the floor rate.
  double TransferTimeoutSeconds = FInstallationSettings::DefaultStorageTransferTimeoutSeconds;
  double FloorBytesPerSecond = FInstallationSettings::DefaultStorageFloorBytesPerSecond;

  // From the installation settings as they are now.
  static FStorageSettings Load();

  // The kit's defaults with the region, the endpoint and the CA file set.
  FAWSClientConfiguration KitDefaultConfiguration(const FString& Region) const;
  // What the storage actions use: one connection, no TCP keep-alive.
  FAWSClientConfiguration StorageActionsConfiguration(const FString& Region) const;
  FAWSCredentials Credentials() const { return {AccessKeyId, SecretKey, {}, {}}; }
  // A client, or null when the settings are not usable.
  US3ClientObject* MakeClient(const FAWSClientConfiguration& Configuration) const;
};
