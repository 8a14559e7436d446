#pragma once
// Text from outside (a service's message, a file name) made safe to print:
// control characters become visible escapes ("\n", "\r", "\t", "\x1b", C1
// controls as "\u009b"), a backslash is doubled, and the text is cut at a
// length with "..." so that one value cannot flood or repaint the terminal.

#include <cstddef>
#include <string_view>

#include "engine/core/String.h"

namespace kelvo::str {

inline constexpr std::size_t DefaultMaxPrintedBytes = 512;

FString EscapeForTerminal(std::string_view Text, std::size_t MaxBytes = DefaultMaxPrintedBytes);

}  // namespace kelvo::str
