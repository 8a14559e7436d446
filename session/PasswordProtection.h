#pragma once
// Protection of the remembered password in the local user file: AES-256 in
// electronic code book mode, keyed by the MD5 digest of the installation's
// pass phrase. Bad input never fails loudly: it yields an empty text.

#include <string_view>

#include "engine/core/String.h"

namespace kelvo::password {

// Appended before enciphering and searched for after deciphering. Control
// characters, so that no typed password can hold it.
inline constexpr std::string_view EndMarker =
    "\x1D"
    "KELV"
    "\x1D";
static_assert(EndMarker.size() == 6);

// The MD5 digest of the text's 8-bit form (characters above 127 become "?")
// as 32 lower-case hexadecimal digits.
FString MD5HexString(std::string_view Text);

// Upper-case hexadecimal cipher text; empty when either input is empty.
FString Encrypt(std::string_view InputString, std::string_view Key);
// The text before the marker; empty for empty input, a wrong key, an odd
// number of digits or a partial block.
FString Decrypt(std::string_view InputString, std::string_view Key);

}  // namespace kelvo::password
