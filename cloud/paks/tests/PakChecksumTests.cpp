/*
 * Checks the library's SHA-1 of a file against known digests, and its empty answer for what cannot
 * be read.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "cloud/paks/PakLoaderLibrary.h"

namespace {

namespace fs = std::filesystem;

class PakChecksumTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = fs::temp_directory_path() / ("kelvo-sha1-" + std::to_string(::getpid()));
    fs::create_directories(Dir);
  }
  void TearDown() override { fs::remove_all(Dir); }
  FString Write(const char* Name, const std::string& Bytes) {
    const fs::path Path = Dir / Name;
    std::ofstream(Path, std::ios::binary) << Bytes;
    return Path.string();
  }
  fs::path Dir;
};

TEST_F(PakChecksumTest, KnownAnswers) {
  struct FCase {
    std::string Bytes;
    const char* Digest;
  };
  // The lengths exercise the padding: 56 bytes leave no room for the length field in the first
  // 64-byte block, and 1000000 bytes fill exactly 15625 blocks, so the padding needs one of its
  // own. Digests are compared as upper-case hex.
  const FCase Cases[] = {
      {"", "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709"},
      {"abc", "A9993E364706816ABA3E25717850C26C9CD0D89D"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983E441C3BD26EBAAE4AA1F95129E5E54670F1"},
      {std::string(1000000, 'a'), "34AA973CD4C4DAA4F61EEB2BDBAD27316534016F"},
  };
  // Each case overwrites the same file; Write closes it before the digest is taken.
  for (const FCase& Case : Cases) EXPECT_EQ(UPakLoaderLibrary::SHA1SUM(Write("f.bin", Case.Bytes)), Case.Digest);
}

TEST_F(PakChecksumTest, UnreadableFileGivesEmptyText) {
  EXPECT_EQ(UPakLoaderLibrary::SHA1SUM((Dir / "missing.pak").string()), "");
  EXPECT_EQ(UPakLoaderLibrary::SHA1SUM(Dir.string()), "");
}

}  // namespace
