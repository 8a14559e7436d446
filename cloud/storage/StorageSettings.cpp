/*
 * Turns the installation settings into a storage settings value, and that value into client
 * configurations and a client. Load takes a snapshot, so a later change of the installation
 * settings is seen only by a new Load. The storage-action configuration is built on the
 * kit-default one, and a client is made from whichever the caller passes in.
 */
#include "cloud/storage/StorageSettings.h"

#include <algorithm>
#include <cstdint>

FStorageSettings FStorageSettings::Load() {
  const FInstallationSettings Installation = FInstallationSettings::Load();
  FStorageSettings Settings;
  Settings.UserDataBucket = Installation.StorageUserDataBucket;
  // An empty region keeps the member's default, so the user-data bucket falls back to us-east-1
  // and the content bucket to us-west-2.
  if (!Installation.StorageUserDataRegion.empty()) Settings.UserDataRegion = Installation.StorageUserDataRegion;
  Settings.ContentBucket = Installation.StorageContentBucket;
  if (!Installation.StorageContentRegion.empty()) Settings.ContentRegion = Installation.StorageContentRegion;
  Settings.AccessKeyId = Installation.StorageAccessKeyId;
  Settings.SecretKey = Installation.StorageSecretAccessKey;
  Settings.Endpoint = Installation.StorageEndpoint;
  Settings.CaFile = Installation.HttpCaFile;
  Settings.TransferTimeoutSeconds = Installation.StorageTransferTimeoutSeconds;
  Settings.FloorBytesPerSecond = Installation.StorageFloorBytesPerSecond;
  return Settings;
}

// A timeout of 2.5 seconds becomes 2500 ms; zero or less becomes 1 ms, and larger values stop at
// INT32_MAX so that the cast cannot overflow.
FAWSClientConfiguration FStorageSettings::KitDefaultConfiguration(const FString& Region) const {
  FAWSClientConfiguration Configuration;
  Configuration.region = Region;
  Configuration.endpointOverride = Endpoint;
  Configuration.caFile = CaFile;
  // The stall limits alone never end a reply that trickles in a byte at a time.
  Configuration.transferBaseTimeoutMs =
      static_cast<int32>(std::clamp(TransferTimeoutSeconds * 1000.0, 1.0, static_cast<double>(INT32_MAX)));
  Configuration.transferFloorBytesPerSecond = FloorBytesPerSecond;
  return Configuration;
}

FAWSClientConfiguration FStorageSettings::StorageActionsConfiguration(const FString& Region) const {
  FAWSClientConfiguration Configuration = KitDefaultConfiguration(Region);
  Configuration.maxConnections = 1;
  Configuration.requestTimeoutMs = 3000;
  Configuration.connectTimeoutMs = 1000;
  Configuration.enableTcpKeepAlive = false;
  return Configuration;
}

US3ClientObject* FStorageSettings::MakeClient(const FAWSClientConfiguration& Configuration) const {
  return US3ClientObject::CreateS3Object(Credentials(), Configuration, EAWSPayloadSigningPolicy::Never, true,
                                         EAWSUSEast1RegionalEndpointOption::NOT_SET);
}
