// kelvo-pack: writes a content pack from a folder, optionally sealed with a
// key. The key is read from a file (its Base64 text), never from the command
// line, where other users of the machine could see it.
//   kelvo-pack [--mount <MountPoint>] [--key-guid <GUID> --key-file <file>] <folder> <out.pak>

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cloud/paks/PakKeyText.h"
#include "engine/core/Guid.h"
#include "engine/pak/PakWriter.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "Usage: kelvo-pack [--mount <MountPoint>] [--key-guid <GUID> --key-file <file>] <folder> <out.pak>\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string Mount = "Plugins/", GuidText, KeyFile;
  std::vector<std::string> Positional;
  for (int I = 1; I < argc; ++I) {
    const std::string Arg = argv[I];
    const bool bHasValue = I + 1 < argc;
    if (Arg == "--mount" && bHasValue) {
      Mount = argv[++I];
    } else if (Arg == "--key-guid" && bHasValue) {
      GuidText = argv[++I];
    } else if (Arg == "--key-file" && bHasValue) {
      KeyFile = argv[++I];
    } else if (Arg.rfind("--", 0) == 0) {
      return Usage();
    } else {
      Positional.push_back(Arg);
    }
  }
  if (Positional.size() != 2 || GuidText.empty() != KeyFile.empty()) return Usage();

  std::optional<kelvo::pak::FPackKey> Key;
  if (!KeyFile.empty()) {
    kelvo::pak::FPackKey Given;
    if (!FGuid::Parse(GuidText, Given.Guid)) {
      std::fprintf(stderr, "kelvo-pack: not a GUID: %s\n", GuidText.c_str());
      return 1;
    }
    std::ifstream In(KeyFile);
    std::string Text;
    In >> Text;
    const auto Bytes = kelvo::paks::DecodeBase64(Text);
    if (!Bytes || Bytes->size() != Given.Key.size()) {
      std::fprintf(stderr, "kelvo-pack: %s does not hold a 32-byte key in Base64\n", KeyFile.c_str());
      return 1;
    }
    std::copy(Bytes->begin(), Bytes->end(), Given.Key.begin());
    Key = Given;
  }
  const kelvo::TExpected<void> Written = kelvo::pak::WritePack(Positional[0], Mount, Positional[1], Key);
  if (!Written) {
    std::fprintf(stderr, "kelvo-pack: %s\n", Written.Error().Message.c_str());
    return 1;
  }
  return 0;
}
