// Extracts arbitrary bytes as a zip archive into a fresh folder in memory,
// with and without a password, under a small output bound; then checks that
// nothing was written beside that folder or the two folders above it.
// Built and run by scripts/build-fuzzers.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "cloud/zip/ZipArchiveReader.h"

namespace {

class FZipFuzzPlace {
 public:
  FZipFuzzPlace() {
    const std::filesystem::path Memory = std::filesystem::is_directory("/dev/shm")
                                             ? std::filesystem::path("/dev/shm")
                                             : std::filesystem::temp_directory_path();
    Root = Memory / ("kelvo-zip-fuzz-" + std::to_string(::getpid()));
    Out = Root / "a" / "b" / "out";
    std::filesystem::create_directories(Out);
    Archive = Root / "input.zip";
  }
  ~FZipFuzzPlace() {
    std::error_code Ignored;
    std::filesystem::remove_all(Root, Ignored);
  }
  FZipFuzzPlace(const FZipFuzzPlace&) = delete;
  FZipFuzzPlace& operator=(const FZipFuzzPlace&) = delete;

  void Extract(const uint8_t* Data, std::size_t Size) {
    std::ofstream(Archive, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(Data), std::streamsize(Size));
    for (const char* Password : {"", "fuzz"}) {
      kelvo::zip::FZipExtractRequest Request;
      Request.ArchivePath = Archive.string();
      Request.TargetFolder = Out.string();
      Request.Password = Password;
      Request.bForce = true;
      Request.MaxTotalBytes = uint64(4) << 20;
      (void)kelvo::zip::ExtractZipArchive(Request);
      // Only the archive and the output folder's own path may be outside the output folder.
      for (auto It = std::filesystem::recursive_directory_iterator(Root);
           It != std::filesystem::recursive_directory_iterator(); ++It) {
        const std::filesystem::path& Path = It->path();
        if (Path == Out) {
          It.disable_recursion_pending();
          continue;
        }
        if (Path != Archive && Path != Root / "a" && Path != Root / "a" / "b") std::abort();
      }
      std::error_code Ignored;
      std::filesystem::remove_all(Out, Ignored);
      std::filesystem::create_directories(Out);
    }
  }

 private:
  std::filesystem::path Root;
  std::filesystem::path Out;
  std::filesystem::path Archive;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  static FZipFuzzPlace Place;
  Place.Extract(Data, Size);
  return 0;
}
