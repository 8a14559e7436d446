#pragma once
// Values of the S3 kit: credentials, the client configuration, and the
// requests and results of the calls the kit supports. Dates hold the Unix
// epoch (1970-01-01 00:00:00) when they are unset.

#include <vector>

#include "engine/core/DateTime.h"
#include "engine/core/String.h"
#include "engine/core/Types.h"

// Why a call failed. NONE when it did not.
enum class ES3Error : uint8 {
  NONE,
  ACCESS_DENIED,
  INVALID_ACCESS_KEY_ID,
  SIGNATURE_DOES_NOT_MATCH,
  NO_SUCH_BUCKET,
  NO_SUCH_KEY,
  INVALID_PARAMETER_VALUE,
  INTERNAL_FAILURE,
  SERVICE_UNAVAILABLE,
  REQUEST_TIMEOUT,
  NETWORK_CONNECTION,
  REQUEST_CANCELLED,
  INVALID_RESPONSE,
  LOCAL_FILE,
  UNKNOWN,
};

const char* LexToString(ES3Error Error) noexcept;

enum class EAWSPayloadSigningPolicy : uint8 { RequestDependent, Always, Never };
enum class EAWSUSEast1RegionalEndpointOption : uint8 { NOT_SET, LEGACY, REGIONAL };
enum class ETransferLibType : uint8 { DEFAULT_CLIENT, CURL_CLIENT };
enum class EFollowRedirectsPolicy : uint8 { DEFAULT, ALWAYS, NEVER };
enum class EAWSObjectCannedACL : uint8 {
  NOT_SET,
  private_,
  public_read,
  public_read_write,
  authenticated_read,
  aws_exec_read,
  bucket_owner_read,
  bucket_owner_full_control,
};
enum class EAWSEncodingType : uint8 { NOT_SET, url };
enum class EAWSRequestPayer : uint8 { NOT_SET, requester };

inline FDateTime S3UnsetDate() { return FDateTime::FromUnixTimestamp(0); }

struct FAWSCredentials {
  FString accessKeyId;
  FString secretKey;
  FString sessionToken;
  FDateTime expiration;
};

struct FAWSClientConfiguration {
  FString userAgent;
  FString scheme = "https";
  FString region = "us-east-1";
  bool useDualStack = false;
  int32 maxConnections = 25;
  // A limit on the whole request; 0 sets none, so that large transfers are never cut.
  int32 httpRequestTimeoutMs = 0;
  // The transfer fails when fewer than lowSpeedLimit bytes a second move for this long.
  int32 requestTimeoutMs = 3000;
  int32 connectTimeoutMs = 1000;
  bool enableTcpKeepAlive = true;
  int32 tcpKeepAliveIntervalMs = 30;
  int32 lowSpeedLimit = 1;
  // A limit on the whole request that grows with its size: this much time,
  // plus what its bytes take at transferFloorBytesPerSecond. 0 in either sets none.
  int32 transferBaseTimeoutMs = 0;
  double transferFloorBytesPerSecond = 0;
  // "http(s)://host[:port]" of an S3-compatible service; buckets are then
  // addressed by path. Plain http is accepted for loopback hosts only.
  FString endpointOverride;
  FString proxyHost;
  int32 proxyPort = 0;
  FString proxyUserName;
  FString proxyPassword;
  FString nonProxyHosts;
  // Kept for the callers' tables; certificates are always verified.
  bool verifySSL = true;
  FString caPath;
  FString caFile;
  ETransferLibType httpLibOverride = ETransferLibType::DEFAULT_CLIENT;
  EFollowRedirectsPolicy followRedirects = EFollowRedirectsPolicy::DEFAULT;
  bool disableExpectHeader = false;
  bool enableClockSkewAdjustment = true;
  bool enableHostPrefixInjection = true;
  bool enableEndpointDiscovery = false;
  FString profileName;
};

struct FS3Object {
  FString key;
  FDateTime lastModified;
  FString eTag;
  int64 size = 0;
  FString storageClass;
};

struct FCommonPrefix {
  FString prefix;
};

struct FS3Bucket {
  FString name;
  FDateTime creationDate;
};

struct FListObjectsRequest {
  FString bucket;
  FString delimiter;
  EAWSEncodingType encodingType = EAWSEncodingType::NOT_SET;
  FString marker;
  // 0 leaves the service's own page size.
  int32 maxKeys = 0;
  FString prefix;
  EAWSRequestPayer requestPayer = EAWSRequestPayer::NOT_SET;
  FString expectedBucketOwner;
};

struct FListObjectsResult {
  bool isTruncated = false;
  FString marker;
  FString nextMarker;
  std::vector<FS3Object> contents;
  FString name;
  FString prefix;
  FString delimiter;
  int32 maxKeys = 0;
  std::vector<FCommonPrefix> commonPrefixes;
};

struct FListObjectsV2Request {
  FString bucket;
  FString delimiter;
  EAWSEncodingType encodingType = EAWSEncodingType::NOT_SET;
  int32 maxKeys = 0;
  FString prefix;
  FString continuationToken;
  bool fetchOwner = false;
  FString startAfter;
  EAWSRequestPayer requestPayer = EAWSRequestPayer::NOT_SET;
  FString expectedBucketOwner;
};

struct FListObjectsV2Result {
  bool isTruncated = false;
  std::vector<FS3Object> contents;
  FString name;
  FString prefix;
  FString delimiter;
  int32 maxKeys = 0;
  std::vector<FCommonPrefix> commonPrefixes;
  int32 keyCount = 0;
  FString continuationToken;
  FString nextContinuationToken;
  FString startAfter;
};

struct FGetObjectRequest {
  FString bucket;
  FString key;
  FString ifMatch;
  FDateTime ifModifiedSince = S3UnsetDate();
  FString ifNoneMatch;
  FDateTime ifUnmodifiedSince = S3UnsetDate();
  FString range;
  FDateTime responseExpires = S3UnsetDate();
  FString versionId;
  int32 partNumber = 0;
  FString expectedBucketOwner;
};

struct FGetObjectResult {
  // The local file the kit wrote the object to; empty when nothing arrived.
  FString body;
  int64 contentLength = 0;
  FString contentType;
  FString eTag;
  FDateTime lastModified;
  FString versionId;
};

struct FPutObjectRequest {
  EAWSObjectCannedACL ACL = EAWSObjectCannedACL::NOT_SET;
  // The local file whose bytes are sent.
  FString file;
  FString bucket;
  FString key;
  FString cacheControl;
  FString contentDisposition;
  FString contentEncoding;
  FString contentLanguage;
  // The file's size in bytes; -1 or 0 lets the kit measure it.
  int64 contentLength = 0;
  FString contentType;
  FDateTime expires = S3UnsetDate();
  FDateTime objectLockRetainUntilDate = S3UnsetDate();
  FString expectedBucketOwner;
};

struct FPutObjectResult {
  FString eTag;
  FString versionId;
};

struct FHeadBucketRequest {
  FString bucket;
  FString expectedBucketOwner;
  FString logTag;
};

struct FListBucketsResult {
  std::vector<FS3Bucket> buckets;
  FString ownerId;
  FString ownerDisplayName;
};

struct FCreateMultipartUploadRequest {
  EAWSObjectCannedACL ACL = EAWSObjectCannedACL::NOT_SET;
  FString bucket;
  FString key;
  FString contentType;
  FDateTime expires = S3UnsetDate();
  FDateTime objectLockRetainUntilDate = S3UnsetDate();
};

struct FUploadPartRequest {
  FString bucket;
  FString key;
  int32 partNumber = 0;
  FString uploadId;
};

struct FDownloadConfiguration {
  FString versionId;
};
