#pragma once
// FName: an identifier that compares without regard to case and keeps the text
// it was first given. A trailing "_<digits>" is the name's number, as in the
// engine: "Light_2" has the base "Light" and the number 3 (0 means none).

#include <compare>
#include <cstdint>
#include <functional>
#include <string_view>

#include "engine/core/String.h"

class FName {
 public:
  FName() = default;
  FName(const char* text) : FName(std::string_view(text ? text : "")) {}  // NOLINT: names convert from text
  FName(std::string_view text);                                           // NOLINT
  FName(const FString& text) : FName(std::string_view(text)) {}           // NOLINT

  // The empty name reads "None", as the engine's does.
  const FString& ToString() const noexcept {
    static const FString None = "None";
    return Text.empty() ? None : Text;
  }
  bool IsNone() const noexcept { return Text.empty() || kelvo::str::EqualsIgnoreCase(Text, "None"); }

  // The text without its number suffix, and the number (0 = no number).
  std::string_view GetPlainName() const noexcept;
  std::int32_t GetNumber() const noexcept { return Number; }

  // Lexical order of the engine: plain text ignoring case, then the number.
  int LexicalCompare(const FName& other) const noexcept;

  friend bool operator==(const FName& a, const FName& b) noexcept {
    return kelvo::str::EqualsIgnoreCase(a.Comparable(), b.Comparable());
  }

 private:
  std::string_view Comparable() const noexcept { return IsNone() ? std::string_view() : std::string_view(Text); }

  FString Text;
  std::int32_t Number = 0;
  std::size_t PlainLength = 0;
};

inline const FName NAME_None{};

template <>
struct std::hash<FName> {
  std::size_t operator()(const FName& n) const noexcept {
    return n.IsNone() ? 0 : kelvo::str::HashIgnoreCase(n.ToString());
  }
};

// FText: display text. The stand-in has no localisation tables, so a text is its
// display string.
class FText {
 public:
  FText() = default;
  static FText FromString(FString s) {
    FText t;
    t.Display = std::move(s);
    return t;
  }
  static FText AsCultureInvariant(FString s) { return FromString(std::move(s)); }
  static FText FromName(const FName& n) { return FromString(n.ToString()); }
  const FString& ToString() const noexcept { return Display; }
  bool IsEmpty() const noexcept { return Display.empty(); }
  friend bool operator==(const FText&, const FText&) = default;

 private:
  FString Display;
};

namespace kelvo::str {
// The engine's name-to-display rule: words split at case changes and
// underscores, each word capitalised; a leading "b" is dropped for Booleans.
FString NameToDisplayString(std::string_view name, bool isBool);
}  // namespace kelvo::str
