/*
 * Keeps the process command line as one locked string and extracts values and flags from such
 * strings. BuildFromArgV quotes arguments so that the readers can tell a blank inside a value from
 * one between words. Value and Param both find their text through FindOutsideQuotes, and the typed
 * Value overloads convert what the text overload returns. The readers work on the stream they are
 * given and do not touch the stored command line.
 */
#include "engine/core/CommandLine.h"

#include <mutex>

namespace {

struct FCommandLineState {
  std::mutex Mutex;
  FString Text;
};

// A function-local static is built on first use, so code that runs during static initialisation
// can already call Set or Get.
FCommandLineState& CommandLineState() {
  static FCommandLineState state;
  return state;
}

constexpr bool IsWhitespace(char c) noexcept {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Case-insensitive search that skips text inside double quotes.
std::size_t FindOutsideQuotes(std::string_view stream, std::string_view needle, std::size_t from = 0) {
  if (needle.empty()) return std::string_view::npos;
  bool bInQuotes = false;
  // Replays the quotes before the starting point, since a search resumed in the middle must know
  // whether it begins inside a quoted value.
  for (std::size_t i = 0; i < from && i < stream.size(); ++i)
    if (stream[i] == '"') bInQuotes = !bInQuotes;
  for (std::size_t i = from; i < stream.size(); ++i) {
    if (stream[i] == '"') {
      bInQuotes = !bInQuotes;
      continue;
    }
    if (!bInQuotes && kelvo::str::StartsWithIgnoreCase(stream.substr(i), needle)) return i;
  }
  return std::string_view::npos;
}

}  // namespace

void FCommandLine::Set(const FString& commandLine) {
  FCommandLineState& state = CommandLineState();
  std::lock_guard lock(state.Mutex);
  state.Text = commandLine;
}

FString FCommandLine::Get() {
  FCommandLineState& state = CommandLineState();
  std::lock_guard lock(state.Mutex);
  // Returns a copy made under the lock, so a later Set cannot change the text a caller holds.
  return state.Text;
}

FString FCommandLine::BuildFromArgV(int argc, const char* const* argv) {
  FString out;
  for (int i = 1; i < argc; ++i) {
    if (!argv || !argv[i]) continue;
    const std::string_view arg = argv[i];
    if (!out.empty()) out += ' ';
    // An argument that already contains a quote is passed through as it is; wrapping it again
    // would break the pairing of quotes.
    const bool bNeedsQuotes =
        arg.find_first_of(" \t") != std::string_view::npos && arg.find('"') == std::string_view::npos;
    if (!bNeedsQuotes) {
      out += arg;
      continue;
    }
    const std::size_t eq = arg.find('=');
    // The quote goes after "=" when the part before it has no blank: -Title=a b becomes -Title="a
    // b", while a b=c becomes "a b=c".
    if (eq != std::string_view::npos && arg.substr(0, eq).find_first_of(" \t") == std::string_view::npos) {
      out += arg.substr(0, eq + 1);
      out += '"';
      out += arg.substr(eq + 1);
      out += '"';
    } else {
      out += '"';
      out += arg;
      out += '"';
    }
  }
  return out;
}

bool FParse::Value(const FString& stream, const char* key, FString& out, bool bShouldStopOnSeparator) {
  if (!key) return false;
  const std::string_view k(key);
  // The value starts right after the key, so a key carries its own "=". In (X=3,Y=4) the key X=
  // gives 3, because the comma ends it.
  const std::size_t at = FindOutsideQuotes(stream, k);
  if (at == std::string_view::npos) return false;
  const std::string_view rest = std::string_view(stream).substr(at + k.size());
  if (!rest.empty() && rest.front() == '"') {
    const std::size_t close = rest.find('"', 1);
    // Without a closing quote the value runs to the end of the stream.
    out = FString(rest.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
    return true;
  }
  std::size_t end = 0;
  while (end < rest.size() && !IsWhitespace(rest[end]) &&
         !(bShouldStopOnSeparator && (rest[end] == ',' || rest[end] == ')')))
    ++end;
  out = FString(rest.substr(0, end));
  return true;
}

bool FParse::Value(const FString& stream, const char* key, FName& out) {
  // Read into a local first, so out keeps its value when the key is absent and a caller can preset
  // a default.
  FString text;
  if (!Value(stream, key, text)) return false;
  if (text.size() > MaxNameLength) text.resize(MaxNameLength);
  out = FName(text);
  return true;
}

bool FParse::Value(const FString& stream, const char* key, int32& out) {
  FString text;
  if (!Value(stream, key, text)) return false;
  out = kelvo::str::ToInt32(text);
  return true;
}

bool FParse::Value(const FString& stream, const char* key, float& out) {
  double value = 0;
  if (!Value(stream, key, value)) return false;
  out = static_cast<float>(value);
  return true;
}

bool FParse::Value(const FString& stream, const char* key, double& out) {
  FString text;
  if (!Value(stream, key, text)) return false;
  out = kelvo::str::ToDouble(text);
  return true;
}

bool FParse::Param(const FString& stream, const char* param) {
  if (!param || !*param) return false;
  const std::string_view p(param);
  const std::string_view s(stream);
  // A rejected match does not end the search. In "-CloudX -Cloud" the match at 1 fails because X
  // follows it, and the one at 9 succeeds.
  for (std::size_t at = FindOutsideQuotes(s, p); at != std::string_view::npos; at = FindOutsideQuotes(s, p, at + 1)) {
    if (at == 0 || (s[at - 1] != '-' && s[at - 1] != '/')) continue;
    // The dash or slash must itself start a word, so "a-Cloud" is not a flag. At position 1 it is
    // the first character and needs no check.
    if (at >= 2 && !IsWhitespace(s[at - 2])) continue;
    const std::size_t end = at + p.size();
    if (end == s.size() || IsWhitespace(s[end])) return true;
  }
  return false;
}
