// Opens packs whose manifest and entry names come from the input: up to the
// first NUL byte is "PakManifest.json", each further NUL-separated part names
// one more entry. The pack is written as a real zip in memory, then opened,
// asked for its registry folder and root, and extracted into a fresh folder;
// nothing may land beside that folder or the two folders above it. Built and run by scripts/build-fuzzers.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <vector>

#include <minizip/zip.h>
#include <unistd.h>

#include "engine/pak/PakFile.h"

namespace {

namespace fs = std::filesystem;

class FPakFuzzPlace {
 public:
  FPakFuzzPlace() {
    const fs::path Memory = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    Root = Memory / ("kelvo-pak-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(Root);
    Pack = Root / "fuzz.pak";
    Out = Root / "a" / "b" / "out";
  }
  ~FPakFuzzPlace() {
    std::error_code Ignored;
    fs::remove_all(Root, Ignored);
  }
  FPakFuzzPlace(const FPakFuzzPlace&) = delete;
  FPakFuzzPlace& operator=(const FPakFuzzPlace&) = delete;

  void Open(std::string_view Input) {
    std::vector<std::string_view> Parts;
    for (std::size_t Start = 0;;) {
      const std::size_t Nul = Input.find('\0', Start);
      Parts.push_back(Input.substr(Start, Nul == std::string_view::npos ? Input.npos : Nul - Start));
      if (Nul == std::string_view::npos || Parts.size() > 16) break;
      Start = Nul + 1;
    }
    if (!Write(Parts)) return;
    const FPakFile Pak(Pack.string());
    (void)Pak.FindRegistryFolder("");
    (void)FPakFile::RootPathOfFolder(Pak.FindRegistryFolder(Pak.GetMountPoint()));
    FString Error;
    (void)Pak.ExtractTo(Out.string(), Error, 1 << 20);
    for (auto It = fs::recursive_directory_iterator(Root); It != fs::recursive_directory_iterator(); ++It) {
      if (It->path() == Out) {
        It.disable_recursion_pending();
        continue;
      }
      if (It->path() != Pack && It->path() != Root / "a" && It->path() != Root / "a" / "b") std::abort();
    }
    std::error_code Ignored;
    fs::remove_all(Out, Ignored);
  }

 private:
  bool Write(const std::vector<std::string_view>& Parts) const {
    zipFile Zip = zipOpen64(Pack.c_str(), APPEND_STATUS_CREATE);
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

  fs::path Root;
  fs::path Pack;
  fs::path Out;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  static FPakFuzzPlace Place;
  Place.Open(std::string_view(reinterpret_cast<const char*>(Data), Size));
  return 0;
}
