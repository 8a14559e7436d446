#pragma once
// Packs made for tests: a zip of the given files (path inside the pack ->
// bytes) written by ZipIt, as a pack's publisher would make it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "cloud/zip/Zipper.h"
#include "engine/core/String.h"

namespace kelvo::test {

using FPakEntries = std::vector<std::pair<FString, FString>>;

// Writes <Dir>/<Name>; its sources go to <Dir>/src/<Name>/.
inline FString MakeTestPak(const std::filesystem::path& Dir, const FString& Name, const FPakEntries& Files) {
  UZipper* Zipper = UZipper::CreateZipper();
  int Index = 0;
  for (const auto& [Path, Bytes] : Files) {
    const std::filesystem::path Source = Dir / "src" / Name / std::to_string(Index++);
    std::filesystem::create_directories(Source.parent_path());
    std::ofstream(Source, std::ios::binary) << Bytes;
    Zipper->AddFile(Source.string(), Path);
  }
  const FString Pak = (Dir / Name).string();
  EXPECT_TRUE(Zipper->Zip(Pak, "", EZipCompressLevel::Level6, EZipCreationFlag::Overwrite)) << Zipper->GetLastError();
  Zipper->MarkAsGarbage();
  return Pak;
}

}  // namespace kelvo::test
