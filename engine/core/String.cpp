/*
 * Implements the engine's ASCII case folding, trimming, splitting and joining, number conversion
 * and printf-style formatting. Comparison, search and hashing without case share one folding step,
 * ToLowerAscii, so a change to the folding has to hold for all of them together. The number
 * parsers first trim through TrimStartAndEnd and then use std::from_chars, which reads a leading
 * number and ignores what follows it. The functions keep no state between calls.
 */
#include "engine/core/String.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace kelvo::str {

FString ToLower(std::string_view s) {
  FString out(s);
  for (char& c : out) c = ToLowerAscii(c);
  return out;
}

FString ToUpper(std::string_view s) {
  FString out(s);
  for (char& c : out) c = ToUpperAscii(c);
  return out;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ToLowerAscii(a[i]) != ToLowerAscii(b[i])) return false;
  return true;
}

int CompareIgnoreCase(std::string_view a, std::string_view b) noexcept {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Compared as unsigned so that UTF-8 bytes from 0x80 up sort after ASCII even where char is
    // signed.
    const auto ca = static_cast<unsigned char>(ToLowerAscii(a[i]));
    const auto cb = static_cast<unsigned char>(ToLowerAscii(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  // With an equal common part the shorter text sorts first: "ab" comes before "ABC".
  return a.size() < b.size() ? -1 : 1;
}

bool StartsWithIgnoreCase(std::string_view s, std::string_view prefix) noexcept {
  return s.size() >= prefix.size() && EqualsIgnoreCase(s.substr(0, prefix.size()), prefix);
}

bool EndsWithIgnoreCase(std::string_view s, std::string_view suffix) noexcept {
  return s.size() >= suffix.size() && EqualsIgnoreCase(s.substr(s.size() - suffix.size()), suffix);
}

std::size_t FindIgnoreCase(std::string_view s, std::string_view needle, std::size_t from) noexcept {
  // An empty needle matches at `from` itself, as long as that is not past the end.
  if (needle.empty()) return from <= s.size() ? from : std::string_view::npos;
  // The needle's length is added to i rather than taken from s.size(), which would wrap around for
  // a needle longer than the text.
  for (std::size_t i = from; i + needle.size() <= s.size(); ++i)
    if (EqualsIgnoreCase(s.substr(i, needle.size()), needle)) return i;
  return std::string_view::npos;
}

// Must fold exactly as EqualsIgnoreCase does: FCaseInsensitiveHash and FCaseInsensitiveEqual rely
// on equal keys having equal hashes.
std::size_t HashIgnoreCase(std::string_view s) noexcept {
  std::size_t h = 1469598103934665603ull;  // FNV-1a over folded bytes
  for (char c : s) {
    h ^= static_cast<unsigned char>(ToLowerAscii(c));
    h *= 1099511628211ull;
  }
  return h;
}

// Returns a view into the caller's characters, so the result must not outlive them.
std::string_view TrimStartAndEnd(std::string_view s) noexcept {
  auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

std::vector<FString> Split(std::string_view s, char delimiter, bool cullEmpty) {
  std::vector<FString> out;
  std::size_t start = 0;
  // `<=` lets a trailing delimiter yield a last empty part: "a,b," gives "a", "b", "" without
  // culling. An empty text likewise gives one empty part, or none when culling.
  while (start <= s.size()) {
    std::size_t end = s.find(delimiter, start);
    if (end == std::string_view::npos) end = s.size();
    std::string_view part = s.substr(start, end - start);
    if (!cullEmpty || !part.empty()) out.emplace_back(part);
    start = end + 1;
  }
  return out;
}

FString Join(const std::vector<FString>& parts, std::string_view separator) {
  FString out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += separator;
    out += parts[i];
  }
  return out;
}

FString ReplaceAll(std::string_view s, std::string_view from, std::string_view to) {
  // An empty pattern would match at the same place for ever, since pos advances by its length.
  if (from.empty()) return FString(s);
  FString out;
  std::size_t pos = 0;
  for (;;) {
    std::size_t hit = s.find(from, pos);
    if (hit == std::string_view::npos) break;
    out.append(s.substr(pos, hit - pos));
    out.append(to);
    // The search goes on behind the match in the source, so inserted text is not searched again:
    // "aaa" with "aa" replaced by "a" becomes "aa".
    pos = hit + from.size();
  }
  out.append(s.substr(pos));
  return out;
}

FString FromInt(long long v) {
  // The longest value, the minimum of a 64-bit long long, takes 20 characters, so the conversion
  // cannot run out of room.
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return FString(buf, r.ptr);
}

FString FromDouble(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return FString(buf, r.ptr);
}

FString FromDoubleG17(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 17);
  return FString(buf, r.ptr);
}

int ToInt32(std::string_view s) noexcept {
  s = TrimStartAndEnd(s);
  // std::from_chars accepts a leading '-' but not a '+'.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  long long v = 0;
  const char* first = s.data();
  const char* last = s.data() + s.size();
  auto r = std::from_chars(first, last, v);
  // from_chars leaves v untouched when the number does not fit, so the sign character picks the
  // limit.
  if (r.ec == std::errc::result_out_of_range) {
    return (!s.empty() && s.front() == '-') ? INT_MIN : INT_MAX;
  }
  if (r.ec != std::errc()) return 0;
  // Numbers that fit long long but not int are clamped here: "3000000000" gives INT_MAX.
  return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

double ToDouble(std::string_view s) noexcept {
  s = TrimStartAndEnd(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  double v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc()) return 0.0;
  return v;
}

// Accepts an optional sign, at most one dot and at least one digit: "-.5" passes, while ".", "1e5"
// and " 1" do not.
bool IsNumeric(std::string_view s) noexcept {
  if (s.empty()) return false;
  std::size_t i = 0;
  if (s[0] == '-' || s[0] == '+') ++i;
  bool digits = false, dot = false;
  for (; i < s.size(); ++i) {
    if (s[i] >= '0' && s[i] <= '9')
      digits = true;
    else if (s[i] == '.' && !dot)
      dot = true;
    else
      return false;
  }
  return digits;
}

FString Printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  FString out = VPrintf(format, args);
  va_end(args);
  return out;
}

FString VPrintf(const char* format, va_list args) {
  // vsnprintf uses up the list it is given, so the measuring pass works on a copy and leaves args
  // for the writing pass.
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  FString out;
  // An empty result and a formatting error (negative n) both return an empty string.
  if (n > 0) {
    out.resize(static_cast<std::size_t>(n));
    // n leaves out the terminating null; the extra byte is the string's own terminator, which
    // vsnprintf overwrites with a null.
    std::vsnprintf(out.data(), out.size() + 1, format, args);
  }
  return out;
}

}  // namespace kelvo::str
