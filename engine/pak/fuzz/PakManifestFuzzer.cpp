// Opens packs whose manifest and entry names come from the input: up to the
// first NUL byte is "PakManifest.json", each further NUL-separated part names
// one more entry. The pack is written as a real zip in memory, then opened,
// asked for its registry folder and root, and extracted into a fresh folder;
// nothing may land beside that folder or the two folders above it. Built and run by scripts/build-fuzzers.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include <minizip/zip.h>

#include "engine/core/fuzz/FuzzScratchFolder.h"
#include "engine/pak/PakFile.h"

namespace {

class FPakFuzzPlace {
 public:
  FPakFuzzPlace() : Place("kelvo-pak-fuzz", "fuzz.pak") {}

  void Open(std::string_view Input) {
    std::vector<std::string_view> Parts;
    for (std::size_t Start = 0;;) {
      const std::size_t Nul = Input.find('\0', Start);
      Parts.push_back(Input.substr(Start, Nul == std::string_view::npos ? Input.npos : Nul - Start));
      if (Nul == std::string_view::npos || Parts.size() > 16) break;
      Start = Nul + 1;
    }
    if (!Write(Parts)) return;
    const FPakFile Pak(Place.InputPath().string());
    (void)Pak.FindRegistryFolder("");
    (void)FPakFile::RootPathOfFolder(Pak.FindRegistryFolder(Pak.GetMountPoint()));
    FString Error;
    (void)Pak.ExtractTo(Place.OutPath().string(), Error, 1 << 20);
    Place.CheckNothingEscapedAndClear();
  }

 private:
  bool Write(const std::vector<std::string_view>& Parts) const {
    zipFile Zip = zipOpen64(Place.InputPath().c_str(), APPEND_STATUS_CREATE);
    if (!Zip) return false;
    bool bOk = true;
    for (std::size_t Index = 0; Index < Parts.size() && bOk; ++Index) {
      const std::string Name = Index == 0 ? std::string(FPakFile::ManifestName) : std::string(Parts[Index]);
      const std::string_view Bytes = Index == 0 ? Parts[0] : std::string_view("entry bytes");
      zip_fileinfo Info{};
      bOk = zipOpenNewFileInZip64(Zip, Name.c_str(), &Info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 0) == ZIP_OK &&
            zipWriteInFileInZip(Zip, Bytes.data(), static_cast<unsigned>(Bytes.size())) == ZIP_OK &&
            zipCloseFileInZip(Zip) == ZIP_OK;
    }
    return zipClose(Zip, nullptr) == ZIP_OK && bOk;
  }

  kelvo::fuzz::FFuzzExtractPlace Place;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  static FPakFuzzPlace Place;
  Place.Open(std::string_view(reinterpret_cast<const char*>(Data), Size));
  return 0;
}
