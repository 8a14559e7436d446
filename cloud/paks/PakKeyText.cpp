/*
 * Turns padded Base64 text into bytes in one pass. Four 6-bit values gather into a 24-bit group
 * that yields three bytes, and a short last group yields one or two. Empty text decodes to zero
 * bytes, not to a failure.
 */
#include "cloud/paks/PakKeyText.h"

namespace kelvo::paks {

namespace {

int ValueOf(char C) {
  if (C >= 'A' && C <= 'Z') return C - 'A';
  if (C >= 'a' && C <= 'z') return C - 'a' + 26;
  if (C >= '0' && C <= '9') return C - '0' + 52;
  if (C == '+') return 62;
  if (C == '/') return 63;
  return -1;
}

}  // namespace

std::optional<std::vector<uint8>> DecodeBase64(std::string_view Text) {
  if (Text.size() % 4 != 0) return std::nullopt;
  std::size_t Padding = 0;
  if (!Text.empty() && Text.back() == '=') Padding = Text.size() >= 2 && Text[Text.size() - 2] == '=' ? 2 : 1;
  std::vector<uint8> Bytes;
  Bytes.reserve(Text.size() / 4 * 3);
  uint32 Bits = 0;
  int Count = 0;
  for (std::size_t I = 0; I < Text.size() - Padding; ++I) {
    const int Value = ValueOf(Text[I]);
    if (Value < 0) return std::nullopt;
    Bits = (Bits << 6) | static_cast<uint32>(Value);
    if (++Count == 4) {
      Bytes.push_back(static_cast<uint8>(Bits >> 16));
      Bytes.push_back(static_cast<uint8>(Bits >> 8));
      Bytes.push_back(static_cast<uint8>(Bits));
      Bits = 0;
      Count = 0;
    }
  }
  // Count is 4 - Padding for padded text; leftover bits must be zero.
  if (Count == 2) {
    if (Bits & 0xF) return std::nullopt;
    Bytes.push_back(static_cast<uint8>(Bits >> 4));
  } else if (Count == 3) {
    // "TWE=" leaves three values, 19, 22 and 4, so Bits is 79236: its low two bits are zero, and
    // the shifts give 0x4D and 0x61, "Ma".
    if (Bits & 0x3) return std::nullopt;
    Bytes.push_back(static_cast<uint8>(Bits >> 10));
    Bytes.push_back(static_cast<uint8>(Bits >> 2));
  }
  return Bytes;
}

}  // namespace kelvo::paks
