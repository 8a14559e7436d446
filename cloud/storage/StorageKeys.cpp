/*
 * Judges a name by its text alone, without touching the file system; the file-name test is the
 * path test plus a ban on '/'.
 */
#include "cloud/storage/StorageKeys.h"

namespace kelvo::cloud {

bool IsConfinedRelativePath(std::string_view Path) {
  if (Path.empty() || Path.size() > 1024 || Path.front() == '/') return false;
  std::size_t Start = 0;
  // The bound includes Path.size() so that a trailing slash gives one last empty segment: for "a/"
  // Start becomes 2, equal to the size, and the path is refused.
  while (Start <= Path.size()) {
    const std::size_t Slash = Path.find('/', Start);
    const std::string_view Segment = Path.substr(Start, Slash == std::string_view::npos ? Path.npos : Slash - Start);
    if (Segment.empty() || Segment == "." || Segment == "..") return false;
    for (const char C : Segment)
      if (static_cast<unsigned char>(C) < 0x20 || C == '\\' || C == ':') return false;
    if (Slash == std::string_view::npos) break;
    Start = Slash + 1;
  }
  return true;
}

bool IsPlainFileName(std::string_view Name) {
  return Name.find('/') == std::string_view::npos && IsConfinedRelativePath(Name);
}

}  // namespace kelvo::cloud
