// Archives past the limits of the plain format: more than 65,535 entries,
// and entries over 4 GiB, written here and read by unzip, 7z and Python,
// and written by Python and read here. They take minutes and gigabytes of
// disk, so they run only with KELVO_ZIP_LONG_TESTS=1.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "cloud/zip/ZipArchiveReader.h"
#include "cloud/zip/Zipper.h"
#include "cloud/zip/tests/ZipTestSupport.h"

namespace {

using namespace kelvo::zip_tests;

// GoogleTest builds a new fixture object for each test, so the two tests never share a scratch
// folder.
class ZipLongTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* Wanted = std::getenv("KELVO_ZIP_LONG_TESTS");
    // Skipping in SetUp keeps the test body from running. Only the exact text 1 enables it; an
    // unset variable, 0 or true all skip.
    if (!Wanted || FString(Wanted) != "1") GTEST_SKIP() << "set KELVO_ZIP_LONG_TESTS=1 to run";
  }

  static kelvo::zip::FZipExtractResult Extract(const FString& Archive, const FString& Target) {
    kelvo::zip::FZipExtractRequest Request;
    Request.ArchivePath = Archive;
    Request.TargetFolder = Target;
    // Works in 1 MiB pieces. The other limits keep the request's defaults, so the large archives
    // here must pass those as well.
    Request.BufferSize = int64(1) << 20;
    return kelvo::zip::ExtractZipArchive(Request);
  }

  // Returns an empty string on success and the error line on failure, so that callers can compare
  // with "" and see the reason in the test output.
  static FString Zip(const FString& Folder, const FString& Archive, EZipCompressLevel Level) {
    UZipper* Zipper = UZipper::CreateZipper();
    Zipper->AddDirectory(Folder);
    const bool bOk = Zipper->Zip(Archive, "", Level, EZipCreationFlag::CancelIfExists);
    // The added space keeps a failed run from looking like a success should the error text be
    // empty. The text is copied before the zipper is marked as garbage.
    const FString Error = bOk ? FString() : Zipper->GetLastError() + " ";
    Zipper->MarkAsGarbage();
    return bOk ? FString() : Error;
  }

  // unzip, 7z and Python all test the archive and count its entries.
  static void ExpectPeersRead(const FString& Archive, std::size_t Entries) {
    EXPECT_TRUE(RunTool("unzip", {"-tqq", Archive}).Succeeded()) << "unzip -t";
    EXPECT_TRUE(RunTool("7z", {"t", "-bd", Archive}).Succeeded()) << "7z t";
    const FProcessRunResult Python = RunPython(
        "import sys, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "bad = z.testzip()\n"
        "print(len(z.infolist()), bad)\n",
        {Archive});
    // testzip returns the name of the first damaged entry, or None when every checksum holds, so
    // 70000 sound entries print as "70000 None".
    EXPECT_EQ(Python.StdOut, std::to_string(Entries) + " None\n");
  }

  static std::size_t FilesBelow(const FString& Folder) {
    std::size_t Count = 0;
    // Folders are passed over, so the result can be compared with the number of files put in. A
    // missing folder throws instead of counting as zero.
    for (const auto& Entry : std::filesystem::recursive_directory_iterator(Folder))
      if (Entry.is_regular_file()) ++Count;
    return Count;
  }

  FScratchDir Dir;
};

// Past the 65,535 that a 16-bit count can hold; cut to 16 bits it would read as 4464.
constexpr int ManyEntries = 70000;

TEST_F(ZipLongTest, SeventyThousandEntriesBothWays) {
  // Spreads the files over 70 folders, d0 to d69, of 1000 each. Each file holds its own number, so
  // file 69999 lands in d69 with the text 69999.
  for (int i = 0; i < ManyEntries; ++i)
    WriteFile(Dir / ("in/d" + std::to_string(i / 1000) + "/f" + std::to_string(i) + ".txt"), std::to_string(i));
  ASSERT_EQ(Zip(Dir / "in", Dir / "ours.zip", EZipCompressLevel::Level6), "");
  ExpectPeersRead(Dir / "ours.zip", ManyEntries);
  const kelvo::zip::FZipExtractResult Ours = Extract(Dir / "ours.zip", Dir / "out-ours");
  EXPECT_EQ(Ours.Count, ManyEntries) << Ours.Error;
  // Counts what is on disk apart from what the extractor reports: two entries written to one path
  // would raise Count but leave one file.
  EXPECT_EQ(FilesBelow(Dir / "out-ours"), std::size_t(ManyEntries));
  EXPECT_EQ(ReadFile(Dir / "out-ours/d69/f69999.txt"), "69999");

  // Appending reads our zip64 end records back and writes them anew.
  WriteFile(Dir / "more/added.txt", "added");
  {
    UZipper* Zipper = UZipper::CreateZipper();
    Zipper->AddDirectory(Dir / "more");
    EXPECT_TRUE(Zipper->Zip(Dir / "ours.zip", "", EZipCompressLevel::Level6, EZipCreationFlag::Append))
        << Zipper->GetLastError();
    Zipper->MarkAsGarbage();
  }
  // One more than before: the old entries must still be listed beside the added one, and the total
  // is still too large for the plain end record.
  ExpectPeersRead(Dir / "ours.zip", ManyEntries + 1);
  const kelvo::zip::FZipExtractResult Appended = Extract(Dir / "ours.zip", Dir / "out-appended");
  EXPECT_EQ(Appended.Count, ManyEntries + 1) << Appended.Error;
  EXPECT_EQ(ReadFile(Dir / "out-appended/added.txt"), "added");

  ASSERT_TRUE(RunPython("import os, sys, zipfile\n"
                        "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                        "    for i in range(int(sys.argv[2])):\n"
                        "        z.writestr('d%d/f%d.txt' % (i // 1000, i), str(i))\n",
                        {Dir / "python.zip", std::to_string(ManyEntries)})
                  .Succeeded());
  // Python's zipfile stores entries uncompressed unless told otherwise, so this half reads plain
  // data, where the archive written above asked for level 6.
  const kelvo::zip::FZipExtractResult Theirs = Extract(Dir / "python.zip", Dir / "out-python");
  EXPECT_EQ(Theirs.Count, ManyEntries) << Theirs.Error;
  EXPECT_EQ(FilesBelow(Dir / "out-python"), std::size_t(ManyEntries));
}

// Equals 4,831,850,553 bytes. Cut to 32 bits it would be 536,883,257, so a size that lost its
// upper half fails the checks below. It is no multiple of 1 MiB, which leaves a partial last
// buffer.
constexpr uint64 BigSize = (uint64(9) << 29) + 12345;  // 4.5 GiB and some

TEST_F(ZipLongTest, EntryOverFourGigabytesBothWays) {
  // Zeros without disk: a sparse file.
  WriteFile(Dir / "in/a-first.txt", "before");
  {
    // open creates the file but not its folder, so the in folder must exist by now.
    const int Fd = ::open((Dir / "in/big.bin").c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(Fd, 0);
    // Growing an empty file this way leaves a hole that reads as zeros.
    ASSERT_EQ(::ftruncate(Fd, static_cast<off_t>(BigSize)), 0);
    ::close(Fd);
  }
  WriteFile(Dir / "in/z-after.txt", "after");
  // Zeros deflate to a tiny fraction even at level 1, so the archive stays far below 4 GiB and it
  // is the unpacked size that outgrows 32 bits.
  ASSERT_EQ(Zip(Dir / "in", Dir / "ours.zip", EZipCompressLevel::Level1), "");
  ExpectPeersRead(Dir / "ours.zip", 3);
  std::filesystem::remove(std::filesystem::path(Dir / "in/big.bin"));
  const kelvo::zip::FZipExtractResult Ours = Extract(Dir / "ours.zip", Dir / "out-ours");
  EXPECT_EQ(Ours.Count, 3) << Ours.Error;
  // Compares the size only, as reading the file back would take 4.5 GiB of memory; the checksums
  // were tested by the other tools above.
  EXPECT_EQ(std::filesystem::file_size(std::filesystem::path(Dir / "out-ours/big.bin")), BigSize);
  EXPECT_EQ(ReadFile(Dir / "out-ours/z-after.txt"), "after");
  // Makes room before the next archive unpacks to about 7.5 GiB.
  std::filesystem::remove_all(std::filesystem::path(Dir / "out-ours"));

  // Python: one entry over 4 GiB and one of 3 GiB, both with zip64 extra
  // fields in their local headers.
  ASSERT_TRUE(RunPython("import sys, zipfile\n"
                        "chunk = bytes(1 << 20)\n"
                        "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED, compresslevel=1) as z:\n"
                        "    for name, size in (('big.bin', int(sys.argv[2])), ('three.bin', 3 << 30)):\n"
                        "        with z.open(name, 'w', force_zip64=True) as f:\n"
                        "            left = size\n"
                        "            while left:\n"
                        "                n = min(left, len(chunk))\n"
                        "                f.write(chunk[:n])\n"
                        "                left -= n\n",
                        {Dir / "python.zip", std::to_string(BigSize)})
                  .Succeeded());
  const kelvo::zip::FZipExtractResult Theirs = Extract(Dir / "python.zip", Dir / "out-python");
  EXPECT_EQ(Theirs.Count, 2) << Theirs.Error;
  EXPECT_EQ(std::filesystem::file_size(std::filesystem::path(Dir / "out-python/big.bin")), BigSize);
  // 3 GiB is 3,221,225,472: it fits an unsigned 32-bit field but not a signed one. force_zip64
  // gives this entry a zip64 field although its size does not need it, so the reader must accept
  // both cases.
  EXPECT_EQ(std::filesystem::file_size(std::filesystem::path(Dir / "out-python/three.bin")), uint64(3) << 30);
}

}  // namespace
