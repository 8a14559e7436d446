/*
 * Splits, checks and builds the addresses used by the render requests. One strict parser serves
 * both the configured base address and the job link, so both are judged by the same reading of
 * scheme, host and port. The base and key checks have to pass before a request URL is joined,
 * because the join itself neither escapes nor separates anything. Links meant for display go
 * through the key filter last, after the site comparison.
 */
#include "cloud/render/RenderServiceUrl.h"

#include <algorithm>

#include "cloud/account/AccountApiUrl.h"

namespace kelvo::cloud_render {
namespace {

bool IsDigits(std::string_view Text) {
  // Five digits at most keep the later conversion within int32 (99999 at worst); the range check
  // in ParseHttpUrl then refuses 65536 and above.
  return !Text.empty() && Text.size() <= 5 && Text.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

bool ParseHttpUrl(std::string_view Url, FHttpUrlParts& Out) {
  Out = {};
  for (const char C : Url)
    if (static_cast<unsigned char>(C) <= 0x20 || C == 0x7f || C == '\\') return false;
  const std::size_t SchemeEnd = Url.find("://");
  if (SchemeEnd == std::string_view::npos) return false;
  Out.Scheme = kelvo::str::ToLower(Url.substr(0, SchemeEnd));
  if (Out.Scheme != "http" && Out.Scheme != "https") return false;
  const std::string_view AfterScheme = Url.substr(SchemeEnd + 3);
  // Without a path, query or fragment the search gives npos, which min turns into the end of the
  // text.
  const std::size_t AuthorityEnd = std::min(AfterScheme.find_first_of("/?#"), AfterScheme.size());
  std::string_view Authority = AfterScheme.substr(0, AuthorityEnd);
  Out.Rest = FString(AfterScheme.substr(AuthorityEnd));
  // Only the authority is searched, so an "@" in the path or query is still accepted.
  if (Authority.find('@') != std::string_view::npos) return false;
  std::string_view PortText;
  if (Authority.starts_with("[")) {
    const std::size_t Close = Authority.find(']');
    if (Close == std::string_view::npos) return false;
    // The brackets stay in the host, and the port is sought after them, since the address has
    // colons of its own: "[::1]:8080" gives host "[::1]" and port 8080.
    Out.Host = FString(Authority.substr(0, Close + 1));
    const std::string_view After = Authority.substr(Close + 1);
    if (!After.empty()) {
      if (!After.starts_with(":")) return false;
      PortText = After.substr(1);
      if (!IsDigits(PortText)) return false;
    }
  } else {
    const std::size_t Colon = Authority.find(':');
    Out.Host = FString(Authority.substr(0, Colon));
    if (Colon != std::string_view::npos) {
      PortText = Authority.substr(Colon + 1);
      // A colon with nothing after it is refused here, so an empty PortText further down means
      // that no port was written. "host:1:2" fails too, because "1:2" is not all digits.
      if (!IsDigits(PortText)) return false;
    }
  }
  if (Out.Host.empty()) return false;
  if (!Out.Host.starts_with("[") && Out.Host.find_first_of("[]") != FString::npos) return false;
  Out.Port = PortText.empty() ? (Out.Scheme == "https" ? 443 : 80) : kelvo::str::ToInt32(PortText);
  return Out.Port > 0 && Out.Port <= 65535;
}

bool IsAllowedRenderServiceBaseUrl(const FString& Base, FString& Why) {
  const FString Rule =
      " The render service address must be an https address, or http to this computer, without a trailing \"/\"; "
      "nothing was sent.";
  if (Base.empty()) {
    Why = "The render service is not set up for this installation (RenderServiceBaseUrl is empty); nothing was sent.";
    return false;
  }
  FHttpUrlParts Parts;
  if (!ParseHttpUrl(Base, Parts)) {
    Why = "The render service address is not an http or https address with a host." + Rule;
    return false;
  }
  // A path such as "/api" may follow the host, but after a "?" or "#" the appended request path
  // would no longer be a path. back() needs the empty check above.
  if (Parts.Rest.find_first_of("?#") != FString::npos || Base.back() == '/') {
    Why = "The render service address ends with \"/\" or carries a query or fragment." + Rule;
    return false;
  }
  if (Parts.Scheme == "http" && !kelvo::account::IsLoopbackHost(Parts.Host)) {
    Why = "The render service address uses plain http to another computer." + Rule;
    return false;
  }
  return true;
}

bool IsRenderServiceKey(const FString& Key) {
  if (Key.empty()) return false;
  for (const char C : Key)
    if (!((C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9'))) return false;
  return true;
}

FString MakeRequestUrl(const FString& Base, const FString& Path, const FString& Key) {
  return kelvo::str::Printf("%s%s%s", Base.c_str(), Path.c_str(), Key.c_str());
}

FString WithoutKey(const FString& Url) {
  const std::size_t Query = Url.find('?');
  if (Query == FString::npos) return Url;
  const std::size_t Fragment = std::min(Url.find('#', Query), Url.size());
  const std::string_view Parameters = std::string_view(Url).substr(Query + 1, Fragment - Query - 1);
  FString Kept;
  std::size_t Start = 0;
  // For "?key=K&jobID=7#top" the loop drops the first parameter and keeps "jobID=7", giving
  // "?jobID=7#top". If nothing is kept, the "?" goes as well.
  while (Start <= Parameters.size()) {
    const std::size_t End = std::min(Parameters.find('&', Start), Parameters.size());
    const std::string_view Parameter = Parameters.substr(Start, End - Start);
    const std::string_view Name = Parameter.substr(0, Parameter.find('='));
    if (!Parameter.empty() && !kelvo::str::EqualsIgnoreCase(Name, "key")) {
      if (!Kept.empty()) Kept += '&';
      Kept += Parameter;
    }
    // After the last parameter Start becomes size + 1, which ends the loop; substr never sees a
    // start beyond the end.
    Start = End + 1;
  }
  return Url.substr(0, Query) + (Kept.empty() ? "" : "?" + Kept) + Url.substr(Fragment);
}

bool MakeJobLink(const FString& Base, const FString& UrlReply, FString& OutLink, FString& Why) {
  FHttpUrlParts BaseParts;
  FHttpUrlParts LinkParts;
  const FString Link = Base + UrlReply;
  if (!ParseHttpUrl(Base, BaseParts) || !ParseHttpUrl(Link, LinkParts)) {
    Why = "The job link the render service sent is not a web address";
    return false;
  }
  if (LinkParts.Scheme != BaseParts.Scheme || !kelvo::str::EqualsIgnoreCase(LinkParts.Host, BaseParts.Host) ||
      LinkParts.Port != BaseParts.Port) {
    Why = "The job link the render service sent leads to another site; it was not opened";
    return false;
  }
  OutLink = WithoutKey(Link);
  return true;
}

}  // namespace kelvo::cloud_render
