#pragma once
// Breaks a message into lines of at most a given number of characters, at
// blanks where it can, so that a box keeps its width whatever it says.

#include <cstddef>

#include "engine/core/String.h"

namespace kelvo::content {

FString WrapWords(const FString& Text, size_t Columns);

}  // namespace kelvo::content
