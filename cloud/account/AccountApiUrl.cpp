/*
 * Decides whether a configured base address may be used for the account service, and explains each
 * refusal in Why, which stays untouched on success. The checks run from the scheme through
 * forbidden characters and the closing slash to the host, each relying on the ones before it.
 * Plain http is accepted only when the host, stripped of its port, is this computer.
 */
#include "cloud/account/AccountApiUrl.h"

namespace kelvo::account {

bool IsLoopbackHost(std::string_view Host) {
  if (kelvo::str::EqualsIgnoreCase(Host, "localhost") || Host == "[::1]") return true;
  // 127.0.0.0/8, written as four decimal parts.
  if (!Host.starts_with("127.")) return false;
  int Parts = 0;
  std::size_t Start = 0;
  // Running up to and including the size lets a trailing dot yield an empty fourth or fifth part,
  // which is refused.
  while (Start <= Host.size()) {
    const std::size_t End = std::min(Host.find('.', Start), Host.size());
    const std::string_view Part = Host.substr(Start, End - Start);
    // Digits only, and at most three of them, so the conversion below sees no sign and cannot
    // overflow.
    if (Part.empty() || Part.size() > 3 || Part.find_first_not_of("0123456789") != std::string_view::npos) return false;
    if (kelvo::str::ToInt32(Part) > 255) return false;
    ++Parts;
    Start = End + 1;
  }
  return Parts == 4;
}

bool IsAllowedAccountApiBaseUrl(const FString& Base, FString& Why) {
  if (Base.empty()) {
    Why = "The account service is not set up for this installation (AccountApiBaseUrl is empty); nothing was sent.";
    return false;
  }
  const bool bHttps = kelvo::str::StartsWithIgnoreCase(Base, "https://");
  const bool bHttp = kelvo::str::StartsWithIgnoreCase(Base, "http://");
  const FString Rule =
      " The account service address must be an https address, or http to this computer, ending with \"/\"; nothing "
      "was sent.";
  if (!bHttps && !bHttp) {
    Why = "The account service address is not an https address." + Rule;
    return false;
  }
  for (const char C : Base) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and fall under
    // the first test. A "?" or "#" would put the closing slash outside the path.
    if (static_cast<unsigned char>(C) <= 0x20 || C == 0x7f || C == '?' || C == '#' || C == '\\') {
      Why = "The account service address holds characters an address may not hold here." + Rule;
      return false;
    }
  }
  const std::size_t HostStart = Base.find("://") + 3;
  const std::size_t PathStart = Base.find('/', HostStart);
  if (PathStart == FString::npos || Base.back() != '/') {
    Why = "The account service address does not end with \"/\"." + Rule;
    return false;
  }
  const std::string_view Authority = std::string_view(Base).substr(HostStart, PathStart - HostStart);
  if (Authority.find('@') != std::string_view::npos) {
    Why = "The account service address may not carry a user name or password." + Rule;
    return false;
  }
  // The host without the port ("[::1]:8443" keeps its brackets).
  std::string_view Host = Authority;
  // Brackets come first because an IPv6 host contains colons itself. A missing "]" empties the
  // host, which is refused below.
  if (Host.starts_with("[")) {
    const std::size_t Close = Host.find(']');
    if (Close == std::string_view::npos)
      Host = {};
    else
      Host = Host.substr(0, Close + 1);
  } else if (const std::size_t Colon = Host.find(':'); Colon != std::string_view::npos) {
    Host = Host.substr(0, Colon);
  }
  if (Host.empty()) {
    Why = "The account service address names no host." + Rule;
    return false;
  }
  if (bHttp && !IsLoopbackHost(Host)) {
    Why = "The account service address uses plain http to another computer." + Rule;
    return false;
  }
  return true;
}

}  // namespace kelvo::account
