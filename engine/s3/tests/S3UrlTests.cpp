/*
 * Checks, without any network traffic, how a client configuration, bucket, key and query become a
 * request URL. Literal inputs go in, and either the exact URL or the error text is compared; an
 * empty error text means the input was accepted. The cases cover endpoint overrides, bucket
 * placement and encoding, and input that must be refused.
 */
#include <gtest/gtest.h>

#include "engine/s3/S3Url.h"

namespace {

using namespace kelvo::s3;

TEST(S3UrlTest, EndpointOverridesAreHostsOnlyAndPlainHttpStaysOnThisMachine) {
  struct FCase {
    const char* Endpoint;
    bool bUsable;
  };
  // Plain http passes for loopback hosts alone. The row 127.0.0.1.example.test is an ordinary name
  // that merely starts like one, so a prefix comparison would fail here.
  const FCase Cases[] = {
      {"https://storage.example.test", true},
      {"https://storage.example.test:9000/", true},
      {"http://127.0.0.1:4568", true},
      {"http://localhost:4568", true},
      {"http://[::1]:4568", true},
      {"http://storage.example.test", false},
      {"http://127.0.0.1.example.test", false},
      {"ftp://127.0.0.1", false},
      {"https://", false},
      {"https://host/path", false},
      {"https://user@host", false},
      {"https://host?x=1", false},
      {"127.0.0.1:4568", false},
  };
  for (const FCase& Case : Cases)
    EXPECT_EQ(CheckEndpointOverride(Case.Endpoint).empty(), Case.bUsable) << Case.Endpoint;
}

TEST(S3UrlTest, AddressesPutTheBucketInTheHostOrThePath) {
  FAWSClientConfiguration Config;
  Config.region = "us-west-2";
  EXPECT_EQ(MakeAddress(Config, true, "content", "dlc/a b.pak").Url,
            "https://content.s3.us-west-2.amazonaws.com/dlc/a%20b.pak");
  EXPECT_EQ(MakeAddress(Config, false, "content", "k").Url, "https://s3.us-west-2.amazonaws.com/content/k");
  // A dotted bucket stays in the path although the host form was asked for: a wildcard TLS
  // certificate covers a single label.
  EXPECT_EQ(MakeAddress(Config, true, "dotted.bucket", "k").Url, "https://s3.us-west-2.amazonaws.com/dotted.bucket/k");
  EXPECT_EQ(MakeAddress(Config, true, {}, {}).Url, "https://s3.us-west-2.amazonaws.com/");

  // The override's trailing slash must not be doubled before the bucket.
  Config.endpointOverride = "http://127.0.0.1:4568/";
  EXPECT_EQ(MakeAddress(Config, true, "user-data", "Users/u/Models/../x+y.glb").Url,
            "http://127.0.0.1:4568/user-data/Users/u/Models/../x%2By.glb");
  // Sorted and encoded, as the signature's canonical query has them.
  EXPECT_EQ(MakeAddress(Config, true, "b", {}, {{"prefix", "a/b c"}, {"list-type", "2"}, {"delimiter", "/"}}).Url,
            "http://127.0.0.1:4568/b?delimiter=%2F&list-type=2&prefix=a%2Fb%20c");
}

TEST(S3UrlTest, BucketsAndRegionsThatWouldChangeTheRequestAreRefused) {
  FAWSClientConfiguration Config;
  for (const char* Bucket : {".", "..", "a/b", "a?b", "a b", "a#b", "a%2Fb"})
    EXPECT_FALSE(MakeAddress(Config, true, Bucket, "k").Error.empty()) << Bucket;
  for (const char* Region : {"", "us-east-1:x", "US-EAST-1", "a/b", "a.b"}) {
    Config.region = Region;
    EXPECT_FALSE(IsUsableRegion(Region)) << Region;
    EXPECT_FALSE(MakeAddress(Config, true, "b", "k").Error.empty()) << Region;
  }
  // A usable region is restored so that the http scheme alone can cause the refusal.
  Config.region = "us-east-1";
  Config.scheme = "http";
  EXPECT_FALSE(MakeAddress(Config, true, "b", "k").Error.empty());
}

}  // namespace
