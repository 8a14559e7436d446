/*
 * Expands tokens in a single left-to-right pass, copying literal text and argument values straight
 * into the result, so braces inside an inserted value are not expanded again.
 */
#include "engine/movie_pipeline/StringFormat.h"

namespace kelvo::str {

FString FormatNamed(std::string_view Format, const FStringFormatNamedArguments& Arguments) {
  FString out;
  out.reserve(Format.size());
  std::size_t at = 0;
  while (at < Format.size()) {
    const std::size_t open = Format.find('{', at);
    if (open == std::string_view::npos) break;
    out.append(Format.substr(at, open - at));
    const std::size_t close = Format.find('}', open + 1);
    // Stepping back to the brace lets the last append copy it with the rest: "x{y" has already put
    // out "x" and then gets "{y".
    if (close == std::string_view::npos) {
      at = open;
      break;
    }
    // "{a{b}": the first brace is text, the token starts at the second one.
    const std::size_t reopen = Format.find('{', open + 1);
    if (reopen != std::string_view::npos && reopen < close) {
      out.append(Format.substr(open, reopen - open));
      at = reopen;
      continue;
    }
    const FString name(Format.substr(open + 1, close - open - 1));
    if (const FString* value = Arguments.Find(name))
      out += *value;
    else
      out.append(Format.substr(open, close - open + 1));
    at = close + 1;
  }
  out.append(Format.substr(at));
  return out;
}

}  // namespace kelvo::str
