#pragma once
// The text form of a pack key: standard Base64 (RFC 4648, padded).

#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/Types.h"

namespace kelvo::paks {

// The decoded bytes, or nothing when the text is not strict Base64: a length
// that is not a multiple of four, a character outside the alphabet, or '='
// anywhere but the last two places.
std::optional<std::vector<uint8>> DecodeBase64(std::string_view Text);

}  // namespace kelvo::paks
