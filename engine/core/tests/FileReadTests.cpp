/*
 * Checks the loaders in kelvo::file, which accept only regular files up to a byte limit and
 * explain each refusal in an output string. FFileHelper is run on the same bad paths and must
 * refuse them too.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "engine/core/FileHelper.h"
#include "engine/core/FileRead.h"
#include "engine/core/tests/TempDir.h"

namespace {

// None of these may block or stream for ever; each says why it was refused.
TEST(FileReadTest, OnlyRegularFilesAreReadAndRefusalsSayWhy) {
  FTempDir Dir;
  ASSERT_EQ(::mkfifo((Dir / "fifo").c_str(), 0600), 0);
  ASSERT_EQ(::mkdir((Dir / "folder").c_str(), 0700), 0);
  struct Case {
    FString Path;
    const char* Why;
  };
  // Nothing ever writes to the FIFO, so a plain blocking open for reading would hang the test.
  for (const Case& C : {Case{Dir / "fifo", "it is not a regular file"}, Case{"/dev/zero", "it is not a regular file"},
                        Case{"/dev/null", "it is not a regular file"}, Case{Dir / "folder", "it is a folder"},
                        Case{Dir / "missing", "No such file or directory"}, Case{"", "no usable file name"}}) {
    std::vector<uint8> Bytes;
    FString Why;
    EXPECT_FALSE(kelvo::file::LoadRegularFile(Bytes, C.Path, 1024, Why)) << C.Path;
    EXPECT_EQ(Why, C.Why) << C.Path;
    FString Text;
    EXPECT_FALSE(FFileHelper::LoadFileToString(Text, C.Path)) << C.Path;
  }
}

TEST(FileReadTest, ARegularFileIsReadWholeAndALargeOneRefused) {
  FTempDir Dir;
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is loaded.
  std::ofstream(Dir / "a.txt") << "{\"a\": 1}";
  FString Text;
  FString Why;
  ASSERT_TRUE(kelvo::file::LoadRegularFileToString(Text, Dir / "a.txt", 1024, Why)) << Why;
  EXPECT_EQ(Text, "{\"a\": 1}");
  // The file has 8 bytes, twice this limit.
  EXPECT_FALSE(kelvo::file::LoadRegularFileToString(Text, Dir / "a.txt", 4, Why));
  EXPECT_EQ(Why, "it is larger than 4 bytes");
}

}  // namespace
