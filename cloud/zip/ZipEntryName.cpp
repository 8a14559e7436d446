/*
 * Screens entry names as plain text, without touching the disk, and reports the first rule a name
 * breaks.
 */
#include "cloud/zip/ZipEntryName.h"

#include <algorithm>

namespace kelvo::zip {

FString WhyEntryNameIsUnsafe(std::string_view Name) {
  if (Name.empty()) return "empty entry name";
  if (Name.find('\0') != std::string_view::npos) return "entry name holds a NUL character";
  if (Name.find('\\') != std::string_view::npos) return "entry name holds a backslash";
  std::string_view Relative = Name;
  // Dropped before the later checks, so "/x" passes while "//x" and "/C:/x" do not.
  if (Relative.front() == '/') Relative.remove_prefix(1);
  if (!Relative.empty() && Relative.front() == '/') return "entry name is an absolute path";
  if (Relative.size() >= 2 && Relative[1] == ':' &&
      ((Relative[0] >= 'A' && Relative[0] <= 'Z') || (Relative[0] >= 'a' && Relative[0] <= 'z')))
    return "entry name starts with a drive name";
  std::size_t Start = 0;
  // With no further slash, End becomes the size and Start passes it, ending the loop; "a/../b"
  // fails on its second part, "a..b" passes.
  while (Start <= Relative.size()) {
    const std::size_t End = std::min(Relative.find('/', Start), Relative.size());
    if (Relative.substr(Start, End - Start) == "..") return "entry name climbs out with \"..\"";
    Start = End + 1;
  }
  return {};
}

bool IsPlainAscii(std::string_view Text) noexcept {
  return std::all_of(Text.begin(), Text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace kelvo::zip
