// The zip64 end records the writer adds where minizip leaves them out: read
// back by unzip, 7z, Python and our own extractor.

#include <gtest/gtest.h>

#include "cloud/zip/ZipArchiveReader.h"
#include "cloud/zip/ZipEndRecords.h"
#include "cloud/zip/tests/ZipTestSupport.h"

namespace {

using namespace kelvo::zip_tests;
using kelvo::zip::AddZip64EndRecordsWhereNeeded;

bool MakeShape(const FString& Archive, const FString& Shape) {
  return RunTool("python3", {FString(KELVO_TEST_DATA_DIR) + "/make_zip.py", Archive, Shape}).Succeeded();
}

// The end record is the last 22 bytes plus the comment; its 16-bit counts
// are set to 0xFFFF, as minizip does for more than 65,534 entries.
void SaturateCount(const FString& Archive) {
  FString Bytes = ReadFile(Archive);
  // Searched from the back: the comment after the record has no fixed length, and entry data
  // before it could hold the same four bytes.
  const std::size_t End = Bytes.rfind("PK\x05\x06");
  // Returns from this helper only; the calling test goes on after the recorded failure.
  ASSERT_NE(End, FString::npos);
  // Offset 8 counts the entries on this disk, offset 10 those of the whole archive.
  for (const std::size_t Field : {std::size_t(8), std::size_t(10)})
    Bytes[End + Field] = Bytes[End + Field + 1] = '\xFF';
  WriteFile(Archive, Bytes);
}

TEST(ZipEndRecords, SaturatedCountGetsZip64RecordsThatEveryReaderTakes) {
  FScratchDir Dir;
  const FString Archive = Dir / "in.zip";
  ASSERT_TRUE(MakeShape(Archive, "comment"));
  SaturateCount(Archive);
  FString Why;
  ASSERT_TRUE(AddZip64EndRecordsWhereNeeded(Archive, Why)) << Why;

  EXPECT_TRUE(RunTool("unzip", {"-tq", Archive}).Succeeded());
  EXPECT_TRUE(RunTool("7z", {"t", "-bd", Archive}).Succeeded());
  const FProcessRunResult Python = RunPython(
      "import sys, zipfile\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "assert z.testzip() is None\n"
      "print(len(z.infolist()), z.comment[:22].decode())\n",
      {Archive});
  // The true count of 3 can no longer come from the plain end record, which now says 65,535. The
  // 22 characters after it, the last one a space, show that the archive comment survived the
  // rewrite.
  EXPECT_EQ(Python.StdOut, "3 an archive comment of \n");
  kelvo::zip::FZipExtractRequest Request;
  Request.ArchivePath = Archive;
  Request.TargetFolder = Dir / "out";
  const kelvo::zip::FZipExtractResult Result = kelvo::zip::ExtractZipArchive(Request);
  EXPECT_EQ(Result.Count, 3) << Result.Error;
}

TEST(ZipEndRecords, ArchivesThatNeedNoneStayByteForByte) {
  // The zip64-end shape has its zip64 end record already, so a second one added by mistake would
  // change the bytes.
  for (const char* Shape : {"comment", "zip64-end", "central-zip64", "stub"}) {
    FScratchDir Dir;
    ASSERT_TRUE(MakeShape(Dir / "in.zip", Shape));
    const FString Before = ReadFile(Dir / "in.zip");
    FString Why;
    EXPECT_TRUE(AddZip64EndRecordsWhereNeeded(Dir / "in.zip", Why)) << Shape << ": " << Why;
    EXPECT_EQ(ReadFile(Dir / "in.zip"), Before) << Shape;
  }
}

TEST(ZipEndRecords, NotAnArchiveFailsWithAReason) {
  FScratchDir Dir;
  // Longer than the 22 bytes of an end record, so the file is not refused merely for being too
  // short to hold one.
  WriteFile(Dir / "junk.zip", FString(100, 'x'));
  FString Why;
  EXPECT_FALSE(AddZip64EndRecordsWhereNeeded(Dir / "junk.zip", Why));
  EXPECT_NE(Why.find("no end record"), FString::npos) << Why;
  // Checks the result alone; Why is not looked at again.
  EXPECT_FALSE(AddZip64EndRecordsWhereNeeded(Dir / "missing.zip", Why));
}

}  // namespace
