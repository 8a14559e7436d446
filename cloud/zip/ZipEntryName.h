#pragma once
// Rules for entry names: which names may be written into a target folder, and
// when a name needs the UTF-8 flag.

#include <string_view>

#include "engine/core/String.h"

namespace kelvo::zip {

// The general-purpose flag bits that this module reads or writes.
inline constexpr unsigned long ZipFlagEncrypted = 0x0001;
inline constexpr unsigned long ZipFlagDataDescriptor = 0x0008;
inline constexpr unsigned long ZipFlagUtf8 = 0x0800;

// Why `Name` could land outside the folder it is extracted into, or empty
// when it is safe. A single leading "/" is allowed: the name is still taken
// inside the folder.
FString WhyEntryNameIsUnsafe(std::string_view Name);

bool IsPlainAscii(std::string_view Text) noexcept;

}  // namespace kelvo::zip
