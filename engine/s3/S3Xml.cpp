/*
 * Reads S3's XML replies by searching the text for tags, without building a tree. The Parse
 * functions look for the expected element first and return false, leaving the output untouched,
 * when it is not there. They then pull fields out through FindElements and FindText, both of which
 * rest on NextElement. FindElements returns views into the caller's text, which must outlive them,
 * while FindText returns decoded copies.
 */
#include "engine/s3/S3Xml.h"

#include <charconv>

namespace kelvo::s3 {
namespace {

// Appends nothing for zero, surrogates and values past 0x10FFFF, which have no place in the text.
// Otherwise the value's size picks one to four bytes: 0xE9 becomes C3 A9, and 0x20AC becomes E2 82
// AC.
void AppendUtf8(FString& Out, unsigned long Code) {
  if (Code == 0 || Code > 0x10FFFF || (Code >= 0xD800 && Code <= 0xDFFF)) return;
  if (Code < 0x80) {
    Out += static_cast<char>(Code);
  } else if (Code < 0x800) {
    Out += static_cast<char>(0xC0 | (Code >> 6));
    Out += static_cast<char>(0x80 | (Code & 0x3F));
  } else if (Code < 0x10000) {
    Out += static_cast<char>(0xE0 | (Code >> 12));
    Out += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (Code & 0x3F));
  } else {
    Out += static_cast<char>(0xF0 | (Code >> 18));
    Out += static_cast<char>(0x80 | ((Code >> 12) & 0x3F));
    Out += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (Code & 0x3F));
  }
}

// Where the element that opens at `Open` (pointing at '<') ends, and its inner range.
struct FElement {
  std::size_t InnerBegin = 0;
  std::size_t InnerEnd = 0;
  // One past the closing tag, where a search for the next sibling resumes. For a self-closing
  // element all three offsets are equal, so its inner text is empty.
  std::size_t End = 0;
};

bool MatchOpenTag(std::string_view Xml, std::size_t At, std::string_view Tag, bool& bSelfClosing,
                  std::size_t& AfterOpen) {
  if (Xml.compare(At + 1, Tag.size(), Tag) != 0) return false;
  const std::size_t Next = At + 1 + Tag.size();
  if (Next >= Xml.size()) return false;
  const char C = Xml[Next];
  // The name must end here, or "Bucket" would also match "<Buckets>". Whitespace is let through so
  // that a tag with attributes, such as a root with xmlns, still matches.
  if (C != '>' && C != '/' && C != ' ' && C != '\t' && C != '\r' && C != '\n') return false;
  const std::size_t Close = Xml.find('>', Next);
  if (Close == std::string_view::npos) return false;
  bSelfClosing = Xml[Close - 1] == '/';
  AfterOpen = Close + 1;
  return true;
}

// The next element named `Tag` from `From`; false when there is none or it is not closed.
bool NextElement(std::string_view Xml, std::string_view Tag, std::size_t From, FElement& Out) {
  for (std::size_t At = Xml.find('<', From); At != std::string_view::npos; At = Xml.find('<', At + 1)) {
    bool bSelfClosing = false;
    std::size_t AfterOpen = 0;
    if (!MatchOpenTag(Xml, At, Tag, bSelfClosing, AfterOpen)) continue;
    if (bSelfClosing) {
      Out = {AfterOpen, AfterOpen, AfterOpen};
      return true;
    }
    const FString CloseTag = "</" + FString(Tag) + ">";
    // Pairs with the first closing tag of that name, so an element must not contain another of its
    // own name.
    const std::size_t Close = Xml.find(CloseTag, AfterOpen);
    if (Close == std::string_view::npos) return false;
    Out = {AfterOpen, Close, Close + CloseTag.size()};
    return true;
  }
  return false;
}

// True only when the whole text is one number that fits: empty text, "12x" and " 12" all fail. Out
// may have been written even then, so callers must go by the return value.
bool ParseInt(std::string_view Text, int64& Out) {
  const auto [Ptr, Ec] = std::from_chars(Text.data(), Text.data() + Text.size(), Out);
  return Ec == std::errc() && Ptr == Text.data() + Text.size();
}

FS3Object ReadObject(std::string_view Inner) {
  FS3Object Object;
  Object.key = FindText(Inner, "Key");
  Object.lastModified = ParseIsoDate(FindText(Inner, "LastModified"));
  Object.eTag = FindText(Inner, "ETag");
  int64 Size = 0;
  if (ParseInt(FindText(Inner, "Size"), Size)) Object.size = Size;
  Object.storageClass = FindText(Inner, "StorageClass");
  return Object;
}

bool HasRoot(std::string_view Xml, std::string_view Root) {
  FElement Element;
  return NextElement(Xml, Root, 0, Element);
}

// Missing, malformed, negative or too large values all become 0, so a caller can't tell them from
// a real 0.
int32 ReadInt32(std::string_view Text) {
  int64 Value = 0;
  return ParseInt(Text, Value) && Value >= 0 && Value <= INT32_MAX ? static_cast<int32>(Value) : 0;
}

// Fills the fields that both listing versions share; TResult needs members of these names. The
// children are skipped because a listing without its own Prefix would otherwise take the one
// inside CommonPrefixes. The vectors are cleared so that a reused result keeps no entries of an
// earlier page.
template <class TResult>
void ReadListing(std::string_view Xml, TResult& Out) {
  const std::vector<std::string_view> Children = {"Contents", "CommonPrefixes", "Owner"};
  Out.name = FindText(Xml, "Name", Children);
  Out.prefix = FindText(Xml, "Prefix", Children);
  Out.delimiter = FindText(Xml, "Delimiter", Children);
  Out.maxKeys = ReadInt32(FindText(Xml, "MaxKeys", Children));
  Out.isTruncated = FindText(Xml, "IsTruncated", Children) == "true";
  Out.contents.clear();
  for (std::string_view Inner : FindElements(Xml, "Contents")) Out.contents.push_back(ReadObject(Inner));
  Out.commonPrefixes.clear();
  for (std::string_view Inner : FindElements(Xml, "CommonPrefixes"))
    Out.commonPrefixes.push_back({FindText(Inner, "Prefix")});
}

}  // namespace

// Decodes in a single pass, so "&amp;lt;" becomes "&lt;" and is not decoded again. An entity it
// can't read keeps its '&', and the characters after it are copied as plain text.
FString DecodeXmlText(std::string_view Text) {
  FString Out;
  Out.reserve(Text.size());
  for (std::size_t I = 0; I < Text.size(); ++I) {
    if (Text[I] != '&') {
      Out += Text[I];
      continue;
    }
    const std::size_t Semi = Text.find(';', I);
    // The longest valid character reference without leading zeros, "&#x10FFFF;", has its semicolon
    // 9 places after the '&', so the limit of 10 lets it through while a stray '&' can't pair with
    // a distant semicolon.
    if (Semi == std::string_view::npos || Semi - I > 10) {
      Out += '&';
      continue;
    }
    const std::string_view Name = Text.substr(I + 1, Semi - I - 1);
    if (Name == "amp")
      Out += '&';
    else if (Name == "lt")
      Out += '<';
    else if (Name == "gt")
      Out += '>';
    else if (Name == "quot")
      Out += '"';
    else if (Name == "apos")
      Out += '\'';
    else if (Name.size() > 1 && Name[0] == '#') {
      unsigned long Code = 0;
      const bool bHex = Name[1] == 'x' || Name[1] == 'X';
      // from_chars takes no "x" prefix, so it is cut off here: "#x41" leaves "41" in base 16 and
      // "#65" leaves "65" in base 10, both giving 'A'.
      const std::string_view Digits = Name.substr(bHex ? 2 : 1);
      const auto [Ptr, Ec] = std::from_chars(Digits.data(), Digits.data() + Digits.size(), Code, bHex ? 16 : 10);
      if (Ec != std::errc() || Ptr != Digits.data() + Digits.size()) {
        Out += '&';
        continue;
      }
      AppendUtf8(Out, Code);
    } else {
      Out += '&';
      continue;
    }
    // Moves to the semicolon, and the loop's own step then passes it. The branches that keep the
    // '&' skip this line through continue.
    I = Semi;
  }
  return Out;
}

std::vector<std::string_view> FindElements(std::string_view Xml, std::string_view Tag) {
  std::vector<std::string_view> Found;
  FElement Element;
  for (std::size_t From = 0; NextElement(Xml, Tag, From, Element); From = Element.End)
    Found.push_back(Xml.substr(Element.InnerBegin, Element.InnerEnd - Element.InnerBegin));
  return Found;
}

FString FindText(std::string_view Xml, std::string_view Tag, const std::vector<std::string_view>& Skip) {
  // Declared outside the block because Xml may point into it until the return.
  FString Outside;
  if (!Skip.empty()) {
    // Blank out the skipped children so that their fields are not taken for the parent's.
    Outside = FString(Xml);
    for (std::string_view Child : Skip) {
      FElement Element;
      for (std::size_t From = 0; NextElement(Outside, Child, From, Element); From = Element.End) {
        // InnerBegin - 1 is the '>' of the opening tag, so searching back from there finds the '<'
        // that starts it, attributes included.
        const std::size_t Begin = Outside.rfind('<', Element.InnerBegin - 1);
        // Overwriting with spaces keeps the length, so Element.End is still the right place to
        // resume: "<Owner>x</Owner>" turns into 16 spaces.
        for (std::size_t I = Begin; I < Element.End; ++I) Outside[I] = ' ';
      }
    }
    Xml = Outside;
  }
  FElement Element;
  // A missing element and an empty one both give an empty string.
  if (!NextElement(Xml, Tag, 0, Element)) return {};
  return DecodeXmlText(Xml.substr(Element.InnerBegin, Element.InnerEnd - Element.InnerBegin));
}

FDateTime ParseIsoDate(std::string_view Text) {
  int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
  // Reads a number at a fixed place and fails if the text is too short or a non-digit cuts it off.
  // The separators, the fraction and the zone are not looked at, so the time is taken as written.
  auto Number = [&Text](std::size_t At, std::size_t Length, int& Out) {
    if (At + Length > Text.size()) return false;
    const auto [Ptr, Ec] = std::from_chars(Text.data() + At, Text.data() + At + Length, Out);
    return Ec == std::errc() && Ptr == Text.data() + At + Length;
  };
  if (!Number(0, 4, Year) || !Number(5, 2, Month) || !Number(8, 2, Day) || !Number(11, 2, Hour) ||
      !Number(14, 2, Minute) || !Number(17, 2, Second))
    return S3UnsetDate();
  // Digits alone don't make a date: month 13 gets past the parsing above and is turned away here,
  // before the constructor sees it.
  if (!FDateTime::Validate(Year, Month, Day, Hour, Minute, Second, 0)) return S3UnsetDate();
  return FDateTime(Year, Month, Day, Hour, Minute, Second);
}

bool ParseListObjects(std::string_view Xml, FListObjectsResult& Out) {
  if (!HasRoot(Xml, "ListBucketResult")) return false;
  ReadListing(Xml, Out);
  const std::vector<std::string_view> Children = {"Contents", "CommonPrefixes"};
  Out.marker = FindText(Xml, "Marker", Children);
  Out.nextMarker = FindText(Xml, "NextMarker", Children);
  return true;
}

bool ParseListObjectsV2(std::string_view Xml, FListObjectsV2Result& Out) {
  if (!HasRoot(Xml, "ListBucketResult")) return false;
  ReadListing(Xml, Out);
  const std::vector<std::string_view> Children = {"Contents", "CommonPrefixes"};
  Out.keyCount = ReadInt32(FindText(Xml, "KeyCount", Children));
  // This can't pick up NextContinuationToken, since a name has to match right after the '<'.
  Out.continuationToken = FindText(Xml, "ContinuationToken", Children);
  Out.nextContinuationToken = FindText(Xml, "NextContinuationToken", Children);
  Out.startAfter = FindText(Xml, "StartAfter", Children);
  return true;
}

bool ParseListBuckets(std::string_view Xml, FListBucketsResult& Out) {
  if (!HasRoot(Xml, "ListAllMyBucketsResult")) return false;
  Out.buckets.clear();
  for (std::string_view Inner : FindElements(Xml, "Bucket"))
    Out.buckets.push_back({FindText(Inner, "Name"), ParseIsoDate(FindText(Inner, "CreationDate"))});
  const std::vector<std::string_view> Owners = FindElements(Xml, "Owner");
  // Without an Owner element the two owner fields keep what the caller had in them.
  if (!Owners.empty()) {
    Out.ownerId = FindText(Owners.front(), "ID");
    Out.ownerDisplayName = FindText(Owners.front(), "DisplayName");
  }
  return true;
}

// An Error element is enough for success. A missing Code comes back empty, and OutcomeOf then
// falls back on the HTTP status.
bool ParseErrorReply(std::string_view Xml, FS3ErrorReply& Out) {
  const std::vector<std::string_view> Errors = FindElements(Xml, "Error");
  if (Errors.empty()) return false;
  Out.Code = FindText(Errors.front(), "Code");
  Out.Message = FindText(Errors.front(), "Message");
  return true;
}

}  // namespace kelvo::s3
