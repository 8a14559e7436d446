/*
 * Builds the URL of an S3 request from the client configuration, a bucket, a key and query
 * parameters. MakeAddress first checks the names, then picks the host, either the endpoint
 * override or the regional AWS host, and then appends the encoded path and the sorted query. A
 * check that fails ends the work with an error text and an empty Url, so callers must look at
 * Error before using the address.
 */
#include "engine/s3/S3Url.h"

#include <algorithm>

namespace kelvo::s3 {
namespace {

bool IsUnreserved(unsigned char C) {
  return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '-' || C == '_' ||
         C == '.' || C == '~';
}

// An exact match; the IPv6 form keeps its brackets because CheckEndpointOverride cuts the host out
// with them.
bool IsLoopbackHost(std::string_view Host) { return Host == "127.0.0.1" || Host == "localhost" || Host == "[::1]"; }

}  // namespace

FString UriEncode(std::string_view Text, bool bKeepSlash) {
  static constexpr char Hex[] = "0123456789ABCDEF";
  FString Out;
  Out.reserve(Text.size());
  for (const char Raw : Text) {
    // Where char is signed, bytes from 0x80 up are negative and would index before Hex. As
    // unsigned, 0xC3 becomes "%C3".
    const auto C = static_cast<unsigned char>(Raw);
    if (IsUnreserved(C) || (bKeepSlash && C == '/')) {
      Out += Raw;
    } else {
      Out += '%';
      Out += Hex[C >> 4];
      Out += Hex[C & 0xF];
    }
  }
  return Out;
}

// "." and ".." are refused because UriEncode leaves dots alone, and in a path they would read as
// steps between directories.
bool IsUsableBucketName(std::string_view Bucket) {
  if (Bucket.empty() || Bucket.size() > 255 || Bucket == "." || Bucket == "..") return false;
  return std::all_of(Bucket.begin(), Bucket.end(), [](char C) {
    return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '.' || C == '-' ||
           C == '_';
  });
}

bool IsUsableRegion(std::string_view Region) {
  if (Region.empty() || Region.size() > 64) return false;
  return std::all_of(Region.begin(), Region.end(),
                     [](char C) { return (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '-'; });
}

FString CheckEndpointOverride(std::string_view Endpoint) {
  const bool bHttps = Endpoint.starts_with("https://");
  const bool bHttp = Endpoint.starts_with("http://");
  if (!bHttps && !bHttp) return "The storage endpoint must start with https://";
  std::string_view Rest = Endpoint.substr(bHttps ? 8 : 7);
  if (Rest.ends_with('/')) Rest.remove_suffix(1);
  if (Rest.empty()) return "The storage endpoint names no host";
  if (Rest.find_first_of("/?#@ \t\r\n\\") != std::string_view::npos)
    return "The storage endpoint must be a host and port only";
  std::string_view Host = Rest;
  if (Host.starts_with('[')) {
    // Colons inside brackets belong to the address, so "[::1]:9000" yields "[::1]". Without a
    // closing bracket the whole text stays and matches no loopback name.
    Host = Host.substr(0, Host.find(']') == std::string_view::npos ? Host.size() : Host.find(']') + 1);
  } else if (const std::size_t Colon = Host.rfind(':'); Colon != std::string_view::npos) {
    Host = Host.substr(0, Colon);
  }
  // Keys and credentials-signed requests travel in the clear only on this machine.
  if (bHttp && !IsLoopbackHost(Host)) return "Plain http is allowed for a storage endpoint on this machine only";
  return {};
}

FS3Address MakeAddress(const FAWSClientConfiguration& Config, bool bUseVirtualAddressing, const FString& Bucket,
                       const FString& Key, const std::vector<std::pair<FString, FString>>& Query) {
  if (!Bucket.empty() && !IsUsableBucketName(Bucket)) return {{}, "The bucket name is not usable"};
  if (!Key.empty() && Bucket.empty()) return {{}, "A key needs a bucket"};
  FString Url;
  bool bBucketInPath = true;
  if (!Config.endpointOverride.empty()) {
    if (FString Why = CheckEndpointOverride(Config.endpointOverride); !Why.empty()) return {{}, std::move(Why)};
    Url = Config.endpointOverride;
    // The slash that starts the path is added below for both kinds of host; keeping this one would
    // double it.
    if (Url.ends_with('/')) Url.pop_back();
  } else {
    if (!IsUsableRegion(Config.region)) return {{}, "The storage region is not usable"};
    if (Config.scheme != "https") return {{}, "Storage requests are sent over https only"};
    const FString ServiceHost = "s3." + Config.region + ".amazonaws.com";
    // A dotted bucket name would not match the service's certificate as a host name.
    if (bUseVirtualAddressing && !Bucket.empty() && Bucket.find('.') == FString::npos) {
      Url = "https://" + Bucket + "." + ServiceHost;
      bBucketInPath = false;
    } else {
      Url = "https://" + ServiceHost;
    }
  }
  Url += '/';
  // Bucket "my.media" with key "a b/c" gives the path "/my.media/a%20b/c". Without a key no slash
  // follows the bucket.
  if (!Bucket.empty() && bBucketInPath) {
    Url += UriEncode(Bucket, false);
    if (!Key.empty()) Url += '/';
  }
  Url += UriEncode(Key, true);
  // Sorted and encoded as the signature's canonical form has them, so that
  // what is signed is exactly what is sent.
  std::vector<std::pair<FString, FString>> Encoded;
  for (const auto& [Name, Value] : Query) Encoded.emplace_back(UriEncode(Name, false), UriEncode(Value, false));
  // Sorting comes after encoding because the canonical order is that of the encoded names, with
  // values breaking ties.
  std::sort(Encoded.begin(), Encoded.end());
  char Separator = '?';
  for (const auto& [Name, Value] : Encoded) {
    Url += Separator;
    Separator = '&';
    Url += Name;
    Url += '=';
    Url += Value;
  }
  return {std::move(Url), {}};
}

}  // namespace kelvo::s3
