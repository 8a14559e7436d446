// Feeds arbitrary bytes to every reader of S3's XML replies: listings (both
// versions), the bucket list, error replies, entity decoding and dates.
// Built and run by scripts/build-fuzzers.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/s3/S3Xml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  const std::string_view Xml(reinterpret_cast<const char*>(Data), Size);
  FListObjectsResult Listing;
  (void)kelvo::s3::ParseListObjects(Xml, Listing);
  FListObjectsV2Result ListingV2;
  (void)kelvo::s3::ParseListObjectsV2(Xml, ListingV2);
  FListBucketsResult Buckets;
  (void)kelvo::s3::ParseListBuckets(Xml, Buckets);
  kelvo::s3::FS3ErrorReply Error;
  (void)kelvo::s3::ParseErrorReply(Xml, Error);
  (void)kelvo::s3::DecodeXmlText(Xml);
  (void)kelvo::s3::ParseIsoDate(Xml);
  (void)kelvo::s3::FindText(Xml, "Key", {"Owner"});
  return 0;
}
