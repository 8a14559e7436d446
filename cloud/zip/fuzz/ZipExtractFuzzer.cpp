// Extracts arbitrary bytes as a zip archive into a fresh folder in memory,
// with and without a password, under a small output bound; then checks that
// nothing was written beside that folder or the two folders above it.
// Built and run by scripts/build-fuzzers.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "cloud/zip/ZipArchiveReader.h"
#include "engine/core/fuzz/FuzzScratchFolder.h"

namespace {

class FZipFuzzPlace {
 public:
  FZipFuzzPlace() : Place("kelvo-zip-fuzz", "input.zip") { std::filesystem::create_directories(Place.OutPath()); }

  void Extract(const uint8_t* Data, std::size_t Size) {
    std::ofstream(Place.InputPath(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(Data), std::streamsize(Size));
    for (const char* Password : {"", "fuzz"}) {
      kelvo::zip::FZipExtractRequest Request;
      Request.ArchivePath = Place.InputPath().string();
      Request.TargetFolder = Place.OutPath().string();
      Request.Password = Password;
      Request.bForce = true;
      Request.MaxTotalBytes = uint64(4) << 20;
      (void)kelvo::zip::ExtractZipArchive(Request);
      Place.CheckNothingEscapedAndClear();
      std::filesystem::create_directories(Place.OutPath());
    }
  }

 private:
  kelvo::fuzz::FFuzzExtractPlace Place;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  static FZipFuzzPlace Place;
  Place.Extract(Data, Size);
  return 0;
}
