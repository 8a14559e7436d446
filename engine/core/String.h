#pragma once
// Text in the engine is UTF-8 held in std::string. Comparisons that the engine
// makes without regard to case fold ASCII letters only, as its FString does for
// keys; other characters compare byte for byte.

#include <cstdarg>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Types.h"

using FString = std::string;

namespace kelvo::str {

constexpr char ToLowerAscii(char c) noexcept { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
constexpr char ToUpperAscii(char c) noexcept { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

FString ToLower(std::string_view s);
FString ToUpper(std::string_view s);

bool EqualsIgnoreCase(std::string_view a, std::string_view b) noexcept;
// <0, 0, >0 like strcmp, after folding case.
int CompareIgnoreCase(std::string_view a, std::string_view b) noexcept;
bool StartsWithIgnoreCase(std::string_view s, std::string_view prefix) noexcept;
bool EndsWithIgnoreCase(std::string_view s, std::string_view suffix) noexcept;
std::size_t FindIgnoreCase(std::string_view s, std::string_view needle, std::size_t from = 0) noexcept;
std::size_t HashIgnoreCase(std::string_view s) noexcept;

std::string_view TrimStartAndEnd(std::string_view s) noexcept;
std::vector<FString> Split(std::string_view s, char delimiter, bool cullEmpty = true);
FString Join(const std::vector<FString>& parts, std::string_view separator);
FString ReplaceAll(std::string_view s, std::string_view from, std::string_view to);

// Locale-independent number text: shortest round trip for doubles ("%.17g" where
// the JSON writer asks for it), NaN and infinities are the caller's business.
FString FromInt(long long v);
FString FromDouble(double v);
FString FromDoubleG17(double v);  // "%.17g" without the locale
// Leading-integer parse like atoi, clamped to the int32 range; 0 when none.
int ToInt32(std::string_view s) noexcept;
// Leading-number parse like atof; 0 when none.
double ToDouble(std::string_view s) noexcept;
bool IsNumeric(std::string_view s) noexcept;

// printf-style formatting into an FString.
FString Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
FString VPrintf(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

struct FCaseInsensitiveHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept { return HashIgnoreCase(s); }
};
struct FCaseInsensitiveEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const noexcept { return EqualsIgnoreCase(a, b); }
};
struct FCaseInsensitiveLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const noexcept { return CompareIgnoreCase(a, b) < 0; }
};

}  // namespace kelvo::str
