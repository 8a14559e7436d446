#pragma once
// Reading the XML replies of S3: object and bucket listings and error replies.
// Only the flat shapes S3 sends are understood; anything else is refused.

#include <string_view>
#include <vector>

#include "engine/core/String.h"
#include "engine/s3/S3Types.h"

namespace kelvo::s3 {

// Entities (&amp; &lt; &gt; &quot; &apos; and numeric ones) decoded.
FString DecodeXmlText(std::string_view Text);
// Inner parts of each <Tag>...</Tag> (or <Tag/>) in document order.
std::vector<std::string_view> FindElements(std::string_view Xml, std::string_view Tag);
// The decoded text of the first <Tag> of `Xml` outside any element named in `Skip`.
FString FindText(std::string_view Xml, std::string_view Tag, const std::vector<std::string_view>& Skip = {});
// "2024-05-01T10:20:30.000Z"; the epoch when it does not parse.
FDateTime ParseIsoDate(std::string_view Text);

bool ParseListObjects(std::string_view Xml, FListObjectsResult& Out);
bool ParseListObjectsV2(std::string_view Xml, FListObjectsV2Result& Out);
bool ParseListBuckets(std::string_view Xml, FListBucketsResult& Out);

struct FS3ErrorReply {
  FString Code;
  FString Message;
};
// An <Error> reply; false when the body is not one.
bool ParseErrorReply(std::string_view Xml, FS3ErrorReply& Out);

}  // namespace kelvo::s3
