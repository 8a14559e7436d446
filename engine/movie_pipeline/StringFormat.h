#pragma once
// Named-argument formatting: "{name}" in a format is replaced by the
// argument of that name (names compare without regard to case). A token whose
// name has no argument, and a "{" without a closing "}", stay as they are.

#include <string_view>

#include "engine/core/Map.h"
#include "engine/core/String.h"

using FStringFormatNamedArguments = TMap<FString, FString>;

namespace kelvo::str {

FString FormatNamed(std::string_view Format, const FStringFormatNamedArguments& Arguments);

}  // namespace kelvo::str
