/*
 * Splits the number suffix off a name when it is built, orders names by plain text and then
 * number, and turns identifiers into readable labels. The constructor keeps the whole text and
 * records only where the plain part ends, so GetPlainName and LexicalCompare need no further
 * parsing.
 */
#include "engine/core/Name.h"

#include <cctype>
#include <charconv>

FName::FName(std::string_view text) : Text(text) {
  PlainLength = Text.size();
  // A number suffix is "_" followed by digits without a leading zero (except "0").
  const std::size_t underscore = Text.rfind('_');
  // Every early return leaves Number at 0 and the whole text as the plain name. "Light_" stops
  // here because no digits follow.
  if (underscore == FString::npos || underscore + 1 >= Text.size()) return;
  const std::string_view digits = std::string_view(Text).substr(underscore + 1);
  for (char c : digits)
    if (c < '0' || c > '9') return;
  if (digits.size() > 1 && digits.front() == '0') return;
  // Nine digits at most, so that value + 1 still fits in 32 bits.
  if (digits.size() > 9) return;
  int value = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Stored one higher so that 0 can mean no number: "Light_0" has 1 and plain "Light" has 0.
  Number = value + 1;
  PlainLength = underscore;
}

// The view points into this name's own text, so it must not outlive the name.
std::string_view FName::GetPlainName() const noexcept { return std::string_view(Text).substr(0, PlainLength); }

int FName::LexicalCompare(const FName& other) const noexcept {
  const int c = kelvo::str::CompareIgnoreCase(GetPlainName(), other.GetPlainName());
  if (c != 0) return c;
  // Numbers compare as values: "Light_2" (3) comes before "Light_10" (11), which plain text order
  // would reverse.
  return Number < other.Number ? -1 : (Number > other.Number ? 1 : 0);
}

namespace kelvo::str {

FString NameToDisplayString(std::string_view name, bool isBool) {
  // Only a "b" before a capital is a prefix: "bCastShadow" gives "Cast Shadow", but "box" keeps
  // its letter.
  if (isBool && name.size() > 1 && name[0] == 'b' && std::isupper(static_cast<unsigned char>(name[1])))
    name.remove_prefix(1);
  FString out;
  bool prevLower = false, prevDigit = false, inWord = false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c == '_' || c == ' ') {
      // Writes a space only after a word, so leading or repeated separators add none.
      if (inWord) out += ' ';
      inWord = false;
      prevLower = prevDigit = false;
      continue;
    }
    const bool upper = std::isupper(c) != 0;
    const bool digit = std::isdigit(c) != 0;
    // Lets a run of capitals end before its last letter: "HTTPServer2" becomes "HTTP Server 2",
    // since S follows a capital and precedes a small letter.
    const bool nextLower = i + 1 < name.size() && std::islower(static_cast<unsigned char>(name[i + 1]));
    // A new word starts at lower->Upper, at the last capital of an acronym, and at letter<->digit.
    const bool boundary =
        inWord &&
        ((upper && (prevLower || prevDigit || (nextLower && std::isupper(static_cast<unsigned char>(name[i - 1]))))) ||
         (digit && !prevDigit) || (!digit && prevDigit));
    if (boundary && !out.empty() && out.back() != ' ') out += ' ';
    out += (!inWord || boundary) ? static_cast<char>(std::toupper(c)) : static_cast<char>(c);
    inWord = true;
    prevLower = std::islower(c) != 0;
    prevDigit = digit;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

}  // namespace kelvo::str
