/*
 * Creates, parses and prints 128-bit identifiers held as four 32-bit words. Parsing picks the
 * layout from the text's length, strips any brackets and leaves the digits to one shared reader.
 * Printing produces the same layouts in upper case, so printed text can be parsed back.
 */
#include "engine/core/Guid.h"

#include <initializer_list>
#include <random>

namespace {

int HexValue(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads the 32 hex digits of `text`, skipping hyphens at the given positions.
bool ReadDigits(std::string_view text, std::initializer_list<std::size_t> hyphens, FGuid& out) {
  uint32 words[4] = {};
  std::size_t digit = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    bool bHyphen = false;
    for (std::size_t h : hyphens) bHyphen = bHyphen || h == i;
    if (bHyphen) {
      if (text[i] != '-') return false;
      continue;
    }
    const int v = HexValue(text[i]);
    // The digit limit also keeps the index into words below 4.
    if (v < 0 || digit >= 32) return false;
    // Eight digits fill one word, highest first: "1F" at its end gives 1, then 0x1F.
    words[digit / 8] = (words[digit / 8] << 4) | uint32(v);
    ++digit;
  }
  if (digit != 32) return false;
  out = FGuid(words[0], words[1], words[2], words[3]);
  return true;
}

}  // namespace

FGuid FGuid::NewGuid() {
  // One generator per thread, so no lock is needed.
  thread_local std::mt19937 random{std::random_device{}()};
  FGuid guid;
  while (!guid.IsValid()) guid = FGuid(random(), random(), random(), random());
  return guid;
}

bool FGuid::Parse(std::string_view text, FGuid& out) {
  switch (text.size()) {
    case 32:
      return ReadDigits(text, {}, out);
    case 36:
      return ReadDigits(text, {8, 13, 18, 23}, out);
    case 38:
      // The brackets must be a matching pair; "{...)" is refused.
      if (!((text.front() == '{' && text.back() == '}') || (text.front() == '(' && text.back() == ')'))) return false;
      return ReadDigits(text.substr(1, 36), {8, 13, 18, 23}, out);
    default:
      return false;
  }
}

FString FGuid::ToString(EGuidFormats format) const {
  if (format == EGuidFormats::Digits) return kelvo::str::Printf("%08X%08X%08X%08X", A, B, C, D);
  // B and C are split into 16-bit halves: a B of 0x12345678 prints as "1234-5678". The low half of
  // C and D together form the last twelve digits.
  const FString hyphens =
      kelvo::str::Printf("%08X-%04X-%04X-%04X-%04X%08X", A, B >> 16, B & 0xFFFF, C >> 16, C & 0xFFFF, D);
  switch (format) {
    case EGuidFormats::DigitsWithHyphensInBraces:
      return "{" + hyphens + "}";
    case EGuidFormats::DigitsWithHyphensInParentheses:
      return "(" + hyphens + ")";
    default:
      return hyphens;
  }
}
