/*
 * Converts text between UTF-8, UTF-16 and ASCII one code point at a time, with no state kept
 * between calls. Readers of UTF-8 loop on DecodeUtf8, which moves pos on by at least one byte per
 * call, so the loops end on malformed input too. Writers of UTF-8 go through AppendUtf8, which
 * swaps surrogates and out-of-range values for U+FFFD. Sanitizing is simply the one fed into the
 * other.
 */
#include "engine/core/Unicode.h"

namespace kelvo::unicode {

bool IsAscii(std::string_view text) noexcept {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

void AppendUtf8(FString& out, char32_t cp) {
  // The replacement is itself below 0x10000, so it carries on into the three-byte branch.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = ReplacementCharacter;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // The lead byte's high bits give the length and each later byte carries six bits: U+20AC
    // becomes E2 82 AC.
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// pos must be less than text.size() on entry, because the lead byte is read without a bounds
// check.
char32_t DecodeUtf8(std::string_view text, std::size_t& pos) noexcept {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos++);
  if (lead < 0x80) return lead;

  int extra = 0;
  char32_t cp = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  // C0 and C1 are left out since they could only begin overlong forms of ASCII. They end in the
  // last branch, together with stray continuation bytes.
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2;
    cp = lead & 0x0F;
    if (lead == 0xE0) lo = 0xA0;  // no overlong forms
    if (lead == 0xED) hi = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3;
    cp = lead & 0x07;
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    return ReplacementCharacter;
  }
  for (int i = 0; i < extra; ++i) {
    if (pos >= text.size()) return ReplacementCharacter;
    const unsigned char b = byte(pos);
    // The offending byte is not consumed, so the next call reads it as a lead byte: E2 82 41 gives
    // U+FFFD, then "A".
    if (b < lo || b > hi) return ReplacementCharacter;
    // The narrowed range holds for the second byte only; later ones may be anything from 80 to BF.
    lo = 0x80;
    hi = 0xBF;
    cp = (cp << 6) | (b & 0x3F);
    ++pos;
  }
  return cp;
}

FString SanitizeUtf8(std::string_view bytes) {
  if (IsAscii(bytes)) return FString(bytes);
  FString out;
  out.reserve(bytes.size());
  for (std::size_t pos = 0; pos < bytes.size();) AppendUtf8(out, DecodeUtf8(bytes, pos));
  return out;
}

FString Utf16BytesToUtf8(std::span<const uint8> bytes, bool bBigEndian) {
  const std::size_t units = bytes.size() / 2;
  const auto unit = [&](std::size_t i) -> char16_t {
    const uint8 a = bytes[2 * i], b = bytes[2 * i + 1];
    return static_cast<char16_t>(bBigEndian ? (a << 8) | b : (b << 8) | a);
  };
  FString out;
  out.reserve(units);
  for (std::size_t i = 0; i < units; ++i) {
    const char16_t u = unit(i);
    // The i + 1 test keeps a high surrogate in the last unit from reading past the end.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
      const char16_t next = unit(i + 1);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        // Each half supplies ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
        AppendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(next) - 0xDC00));
        ++i;
        continue;
      }
    }
    AppendUtf8(out, u);  // lone surrogates are replaced there
  }
  return out;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  // Enough for any input, as no code point needs more UTF-16 units than it took bytes.
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    const char32_t cp = DecodeUtf8(utf8, pos);
    if (cp >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::string Utf8ToAnsi(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    const char32_t cp = DecodeUtf8(utf8, pos);
    // One "?" stands for a whole code point, not for each of its bytes. Malformed input arrives as
    // U+FFFD and so becomes "?" as well.
    out += cp < 0x80 ? static_cast<char>(cp) : '?';
  }
  return out;
}

}  // namespace kelvo::unicode
