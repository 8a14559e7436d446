/*
 * Feeds literal XML bodies to the storage reply parsers and checks the structs they fill. A parser
 * returns true when the body has the shape it expects and false otherwise, so each test asserts
 * that result before it reads fields. Entity decoding is covered both through whole replies and by
 * a direct call.
 */
#include <gtest/gtest.h>

#include "engine/s3/S3Xml.h"

namespace {

using namespace kelvo::s3;

// The second object leaves out its date, tag and storage class, and Prefix occurs both at the top
// level and inside CommonPrefixes, so lookups must respect nesting.
constexpr const char* kListing = R"(<?xml version="1.0" encoding="UTF-8"?>
<ListBucketResult xmlns="http://s3.amazonaws.com/doc/2006-03-01/"><Name>user-data</Name><Prefix>Users/u/Models/</Prefix>
<KeyCount>2</KeyCount><MaxKeys>1000</MaxKeys><Delimiter>/</Delimiter><IsTruncated>true</IsTruncated>
<NextContinuationToken>tok&amp;1</NextContinuationToken>
<Contents><Key>Users/u/Models/Tom &amp; Jerry.glb</Key><LastModified>2024-05-01T10:20:30.000Z</LastModified>
<ETag>&quot;abc&quot;</ETag><Size>1234</Size><StorageClass>STANDARD</StorageClass></Contents>
<Contents><Key>Users/u/Models/&#x4E2D;.gltf</Key><Size>5</Size></Contents>
<CommonPrefixes><Prefix>Users/u/Models/Cars/</Prefix></CommonPrefixes>
<CommonPrefixes><Prefix/></CommonPrefixes></ListBucketResult>)";

TEST(S3XmlTest, AVersionTwoListingIsReadWithItsObjectsAndFolders) {
  FListObjectsV2Result Result;
  ASSERT_TRUE(ParseListObjectsV2(kListing, Result));
  EXPECT_EQ(Result.name, "user-data");
  // The top-level prefix, not one of the common prefixes.
  EXPECT_EQ(Result.prefix, "Users/u/Models/");
  EXPECT_EQ(Result.delimiter, "/");
  EXPECT_EQ(Result.keyCount, 2);
  EXPECT_TRUE(Result.isTruncated);
  EXPECT_EQ(Result.nextContinuationToken, "tok&1");
  // Asserted rather than expected, because the indexing below needs both entries.
  ASSERT_EQ(Result.contents.size(), 2u);
  EXPECT_EQ(Result.contents[0].key, "Users/u/Models/Tom & Jerry.glb");
  EXPECT_EQ(Result.contents[0].size, 1234);
  EXPECT_EQ(Result.contents[0].eTag, "\"abc\"");
  EXPECT_EQ(Result.contents[0].lastModified, FDateTime(2024, 5, 1, 10, 20, 30));
  // The reference &#x4E2D; must come out as UTF-8, the three bytes E4 B8 AD.
  EXPECT_EQ(Result.contents[1].key, "Users/u/Models/\xE4\xB8\xAD.gltf");
  ASSERT_EQ(Result.commonPrefixes.size(), 2u);
  EXPECT_EQ(Result.commonPrefixes[0].prefix, "Users/u/Models/Cars/");
  // An empty Prefix element still counts as an entry.
  EXPECT_EQ(Result.commonPrefixes[1].prefix, "");
}

TEST(S3XmlTest, RepliesOfAnotherShapeAreRefused) {
  FListObjectsResult Listing;
  FListBucketsResult Buckets;
  // The last body has the right root for an object listing but is cut off, so checking the root
  // name is not enough.
  for (const char* Body : {"", "not xml", "<Error><Code>x</Code></Error>", "<ListBucketResult><Name>unclosed"}) {
    EXPECT_FALSE(ParseListObjects(Body, Listing)) << Body;
    EXPECT_FALSE(ParseListBuckets(Body, Buckets)) << Body;
  }
}

TEST(S3XmlTest, ErrorRepliesAndBucketListsAreRead) {
  FS3ErrorReply Error;
  ASSERT_TRUE(
      ParseErrorReply("<Error><Code>NoSuchKey</Code><Message>The key &lt;k&gt; is gone</Message></Error>", Error));
  EXPECT_EQ(Error.Code, "NoSuchKey");
  EXPECT_EQ(Error.Message, "The key <k> is gone");
  EXPECT_FALSE(ParseErrorReply("<ListBucketResult/>", Error));

  FListBucketsResult Buckets;
  ASSERT_TRUE(
      ParseListBuckets("<ListAllMyBucketsResult><Owner><ID>7</ID><DisplayName>me</DisplayName></Owner>"
                       "<Buckets><Bucket><Name>a</Name><CreationDate>2024-01-02T03:04:05Z</CreationDate>"
                       "</Bucket><Bucket><Name>b</Name></Bucket></Buckets></ListAllMyBucketsResult>",
                       Buckets));
  ASSERT_EQ(Buckets.buckets.size(), 2u);
  EXPECT_EQ(Buckets.buckets[0].name, "a");
  EXPECT_EQ(Buckets.buckets[0].creationDate, FDateTime(2024, 1, 2, 3, 4, 5));
  EXPECT_EQ(Buckets.buckets[1].name, "b");
  EXPECT_EQ(Buckets.ownerId, "7");
}

TEST(S3XmlTest, BrokenEntitiesStayAsTextAndNulIsDropped) {
  // Traced: &b; is an unknown name and &#xZZ; has no hex digits, so both stay; &#0; vanishes,
  // leaving its two surrounding spaces; the lone ampersand stays and &amp; becomes one.
  EXPECT_EQ(DecodeXmlText("a &b; &#xZZ; &#0; & &amp;"), "a &b; &#xZZ;  & &");
}

}  // namespace
