#pragma once
// Conversions between the engine's UTF-8 text and the encodings files use.
// Bad input never fails: each invalid sequence becomes U+FFFD.

#include <span>
#include <string>
#include <string_view>

#include "engine/core/String.h"

namespace kelvo::unicode {

inline constexpr char32_t ReplacementCharacter = U'\uFFFD';

bool IsAscii(std::string_view text) noexcept;
// Valid UTF-8 with every ill-formed sequence replaced.
FString SanitizeUtf8(std::string_view bytes);
// UTF-16 code units given as bytes; an unpaired surrogate becomes U+FFFD and
// an odd trailing byte is ignored.
FString Utf16BytesToUtf8(std::span<const uint8> bytes, bool bBigEndian);
std::u16string Utf8ToUtf16(std::string_view utf8);
// 8-bit text: characters above 127 become "?".
std::string Utf8ToAnsi(std::string_view utf8);

void AppendUtf8(FString& out, char32_t codePoint);
// Decodes one code point at `pos` and advances past it; an ill-formed
// sequence yields U+FFFD and advances past its longest valid prefix.
char32_t DecodeUtf8(std::string_view text, std::size_t& pos) noexcept;

}  // namespace kelvo::unicode
