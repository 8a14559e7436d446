#pragma once
// Addresses of S3 requests: which host and path a bucket and key go to, and
// the checks that keep a bucket name, a region or an endpoint from changing
// what a request does.

#include <utility>
#include <vector>

#include "engine/core/String.h"
#include "engine/s3/S3Types.h"

namespace kelvo::s3 {

// Percent-encodes every byte but the unreserved ones (and '/' when kept).
FString UriEncode(std::string_view Text, bool bKeepSlash);

// Letters, digits, '.', '-' and '_', 1 to 255 of them, and not "." or "..".
bool IsUsableBucketName(std::string_view Bucket);
// Lower-case letters, digits and '-' ("us-east-1").
bool IsUsableRegion(std::string_view Region);
// Why the endpoint override cannot be used, or empty. It must be
// "https://host[:port]" (or "http://" for a loopback host) with no path.
FString CheckEndpointOverride(std::string_view Endpoint);

struct FS3Address {
  FString Url;
  // Why there is no address; empty when Url is set.
  FString Error;
};

// The URL of a request on `Bucket` (empty: the service) and `Key` (empty: the
// bucket), with the query parameters in order. With an endpoint override the
// bucket goes into the path; otherwise into the host when virtual addressing is on.
FS3Address MakeAddress(const FAWSClientConfiguration& Config, bool bUseVirtualAddressing, const FString& Bucket,
                       const FString& Key, const std::vector<std::pair<FString, FString>>& Query = {});

}  // namespace kelvo::s3
