#pragma once
// FInstallationSettings: what one installation of the application is set up
// with, as opposed to what users choose. Each setting comes from its
// environment variable when that is set and not empty, else from the optional
// JSON file named by KELVO_INSTALLATION_SETTINGS ({"PassPhrase": "...",
// "AllPacksCompany": "...", "StorageUserDataBucket": "..."}; only string
// members count, named like the fields below), else from the value the
// application ships with.

#include "engine/core/Map.h"
#include "engine/core/String.h"

class FInstallationSettings {
 public:
  static constexpr const char* SettingsFileVariable = "KELVO_INSTALLATION_SETTINGS";
  static constexpr const char* PassPhraseVariable = "KELVO_PASS_PHRASE";
  static constexpr const char* AllPacksCompanyVariable = "KELVO_ALL_PACKS_COMPANY";
  static constexpr const char* ShippedAllPacksCompany = "Fenwrist";
  static constexpr const char* AccountApiBaseUrlVariable = "KELVO_ACCOUNT_API_BASE_URL";
  static constexpr const char* HttpCaFileVariable = "KELVO_HTTP_CA_FILE";
  static constexpr const char* StorageUserDataBucketVariable = "KELVO_STORAGE_USER_DATA_BUCKET";
  static constexpr const char* StorageUserDataRegionVariable = "KELVO_STORAGE_USER_DATA_REGION";
  static constexpr const char* StorageContentBucketVariable = "KELVO_STORAGE_CONTENT_BUCKET";
  static constexpr const char* StorageContentRegionVariable = "KELVO_STORAGE_CONTENT_REGION";
  static constexpr const char* StorageAccessKeyIdVariable = "KELVO_STORAGE_ACCESS_KEY_ID";
  static constexpr const char* StorageSecretAccessKeyVariable = "KELVO_STORAGE_SECRET_ACCESS_KEY";
  static constexpr const char* StorageEndpointVariable = "KELVO_STORAGE_ENDPOINT";
  static constexpr const char* RenderServiceBaseUrlVariable = "KELVO_RENDER_SERVICE_BASE_URL";
  static constexpr const char* RenderServiceKeyVariable = "KELVO_RENDER_SERVICE_KEY";
  static constexpr const char* RenderNodeUserVariable = "KELVO_RENDER_NODE_USER";
  static constexpr const char* RenderNodePasswordVariable = "KELVO_RENDER_NODE_PASSWORD";

  // Reads the environment and the settings file as they are now. A missing,
  // unreadable or malformed file counts as empty.
  static FInstallationSettings Load();

  // Protects the remembered password; none is shipped. Never logged.
  TOptional<FString> PassPhrase;
  // A user of this company sees every content pack.
  FString AllPacksCompany = ShippedAllPacksCompany;
  // Base URL of the account web API, ending with "/"; none is shipped.
  FString AccountApiBaseUrl;
  // PEM file of the authorities HTTPS peers are checked against; empty trusts the system's.
  FString HttpCaFile;

  // Account requests: the longest one request may take, in seconds, however
  // slowly its reply trickles in ("AccountRequestTimeout": a positive number,
  // as text or a number).
  static constexpr const char* AccountRequestTimeoutVariable = "KELVO_ACCOUNT_REQUEST_TIMEOUT";
  static constexpr double DefaultAccountRequestTimeoutSeconds = 120;
  double AccountRequestTimeoutSeconds = DefaultAccountRequestTimeoutSeconds;
  // Cloud object storage. None of these is shipped; the secret key is never
  // logged, and is taken from the settings file only when no one but its
  // owner may read that file (mode 0600).
  FString StorageUserDataBucket;
  FString StorageUserDataRegion = "us-east-1";
  FString StorageContentBucket;
  FString StorageContentRegion = "us-west-2";
  FString StorageAccessKeyId;
  FString StorageSecretAccessKey;
  // "https://host[:port]" of an S3-compatible service instead of the cloud's own.
  FString StorageEndpoint;
  // Storage requests: each may take "StorageTransferTimeout" seconds plus
  // what its bytes take at "StorageFloorRate" bytes a second, however slowly
  // they trickle in (positive numbers, as text or numbers).
  static constexpr const char* StorageTransferTimeoutVariable = "KELVO_STORAGE_TRANSFER_TIMEOUT";
  static constexpr const char* StorageFloorRateVariable = "KELVO_STORAGE_FLOOR_RATE";
  static constexpr double DefaultStorageTransferTimeoutSeconds = 60;
  static constexpr double DefaultStorageFloorBytesPerSecond = 32 * 1024;
  double StorageTransferTimeoutSeconds = DefaultStorageTransferTimeoutSeconds;
  double StorageFloorBytesPerSecond = DefaultStorageFloorBytesPerSecond;
  // The cloud render service: its base URL without a trailing "/", and its
  // key (letters and digits). Neither is shipped; the key is a secret, kept
  // like the storage secret key and never logged or shown.
  FString RenderServiceBaseUrl;
  FString RenderServiceKey;
  // The account a cloud machine's unattended run signs in with (a render
  // node). None is shipped; the password, like the storage secret, is never
  // logged and comes from the file only when its mode is 0600.
  FString RenderNodeUser;
  FString RenderNodePassword;
};
