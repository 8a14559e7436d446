/*
 * Drives UZipper through its public calls and checks both what it reports and what it leaves on
 * disk, read back with minizip or byte by byte. The fixture makes a new zipper and scratch folder
 * for each test. Listen stores events in Files and Ends, which stay empty unless a test calls it
 * before zipping. A synchronous run has fired its events when Zip returns; those of an
 * asynchronous run arrive only while PumpUntil drains the game-thread queue.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <tuple>
#include <vector>

#include "cloud/zip/Zipper.h"
#include "cloud/zip/tests/ZipTestSupport.h"
#include "engine/core/Paths.h"
#include "engine/object/WeakObjectPtr.h"

namespace {

using namespace kelvo::zip_tests;

using FFileEvent = std::tuple<FString, FString, int64, int64>;

class ZipperTest : public ::testing::Test {
 protected:
  void SetUp() override { Zipper = UZipper::CreateZipper(); }
  // ZipAsync roots the zipper, so a test that stops early can leave it rooted; it must be unrooted
  // before CollectGarbage can take it. The check also skips the null left by the destroyed-zipper
  // test.
  void TearDown() override {
    if (::IsValid(Zipper)) {
      Zipper->RemoveFromRoot();
      Zipper->MarkAsGarbage();
    }
    CollectGarbage();
  }
  // Records the events of the zipper.
  void Listen() {
    // The handlers write into the fixture through this. TearDown collects the zipper while Files
    // and Ends still exist.
    Zipper->OnFileZippedNative.AddLambda([this](const FString& Key, const FString& Path, int64 Count, int64 Total) {
      Files.emplace_back(Key, Path, Count, Total);
    });
    Zipper->OnFilesZippedNative.AddLambda([this](bool bSuccess, int64 Count) { Ends.emplace_back(bSuccess, Count); });
  }

  FScratchDir Dir;
  UZipper* Zipper = nullptr;
  std::vector<FFileEvent> Files;
  std::vector<std::pair<bool, int64>> Ends;
};

// The key is the path inside the archive, less one leading slash; an empty second argument takes
// the file name alone. Lookup ignores case, so "SUB/A.TXT" replaces the source stored under
// "sub/a.txt" and the count stays at 2.
TEST_F(ZipperTest, AddFileKeysFollowTheArchivePath) {
  Zipper->AddFile("C:/data/a.txt", "");
  EXPECT_NE(Zipper->GetFilesToArchive().Find("a.txt"), nullptr);
  Zipper->AddFile("/data/a.txt", "/sub/a.txt");
  ASSERT_NE(Zipper->GetFilesToArchive().Find("sub/a.txt"), nullptr);
  Zipper->AddFile("/data/b.txt", "SUB/A.TXT");
  EXPECT_EQ(*Zipper->GetFilesToArchive().Find("sub/a.txt"), "/data/b.txt");
  EXPECT_EQ(Zipper->GetFilesCount(), 2);
  Zipper->AddFile("/data/c.txt", "//c.txt");  // one slash only is dropped
  EXPECT_NE(Zipper->GetFilesToArchive().Find("/c.txt"), nullptr);
  // A relative source becomes absolute when it is added, so a later change of working folder can't
  // make it mean another file.
  Zipper->AddFile("relative/d.txt", "d.txt");
  EXPECT_FALSE(FPaths::IsRelative(*Zipper->GetFilesToArchive().Find("d.txt")));
}

// RemoveFile ignores case but doesn't drop a leading slash as AddFile does: "/sub/a.txt" was
// stored as "sub/a.txt" and isn't found under its first spelling.
TEST_F(ZipperTest, RemoveFileMatchesTheStoredKey) {
  Zipper->AddFile("/data/a.txt", "/sub/a.txt");
  EXPECT_FALSE(Zipper->RemoveFile("/sub/a.txt"));
  EXPECT_TRUE(Zipper->RemoveFile("SUB/a.txt"));
  EXPECT_EQ(Zipper->GetFilesCount(), 0);
}

TEST_F(ZipperTest, NothingToZipFailsAndLeavesNoArchive) {
  Listen();
  EXPECT_FALSE(Zipper->Zip(Dir / "out.zip", "", EZipCompressLevel::Level6, EZipCreationFlag::CancelIfExists));
  EXPECT_FALSE(Exists(Dir / "out.zip"));
  // A run with nothing to do still fires its end event, so listeners hear of the failure too.
  EXPECT_EQ(Ends, (std::vector<std::pair<bool, int64>>{{false, 0}}));
  EXPECT_FALSE(Zipper->GetLastError().empty());
}

TEST_F(ZipperTest, DirectoryGivesItsFilesAndNoFolderEntries) {
  WriteFile(Dir / "in/x.txt", "x");
  WriteFile(Dir / "in/s/y.txt", "y");
  ::mkdir((Dir / "in/empty").c_str(), 0755);
  Zipper->AddDirectory(Dir / "in");
  ASSERT_TRUE(Zipper->Zip(Dir / "out.zip", "", EZipCompressLevel::Level6, EZipCreationFlag::CancelIfExists));
  EXPECT_EQ(EntryNames(Dir / "out.zip"), (std::vector<FString>{"s/y.txt", "x.txt"}));
  // A synchronous run leaves the folder's files in the list.
  EXPECT_EQ(Zipper->GetFilesCount(), 2);
}

// The folder's prefix is cut from the path once: of "in/in/a.txt" the first "in/" goes and the
// second stays. Removing every match would leave "a.txt".
TEST_F(ZipperTest, FolderPrefixGoesOnlyFromTheStart) {
  WriteFile(Dir / "in/in/a.txt", "a");
  Zipper->AddDirectory(Dir / "in");
  ASSERT_TRUE(Zipper->Zip(Dir / "out.zip", "", EZipCompressLevel::Level1, EZipCreationFlag::CancelIfExists));
  EXPECT_EQ(EntryNames(Dir / "out.zip"), (std::vector<FString>{"in/a.txt"}));
}

TEST_F(ZipperTest, ArchiveInsideTheZippedFolderIsNotAddedToItself) {
  WriteFile(Dir / "a.txt", "a");
  // The old archive is already in the folder when the run starts, so a plain listing of the folder
  // would include it.
  WriteFile(Dir / "out.zip", "old");
  Zipper->AddDirectory(Dir.Path());
  ASSERT_TRUE(Zipper->Zip(Dir / "out.zip", "", EZipCompressLevel::Level6, EZipCreationFlag::Overwrite));
  EXPECT_EQ(EntryNames(Dir / "out.zip"), (std::vector<FString>{"a.txt"}));
}

TEST_F(ZipperTest, PerFileEventsCountEveryWrittenFile) {
  for (const char* Name : {"a.txt", "b.txt", "c.txt"}) WriteFile(Dir / Name, Name);
  for (const char* Name : {"a.txt", "b.txt", "c.txt"}) Zipper->AddFile(Dir / Name, "");
  Listen();
  ASSERT_TRUE(Zipper->Zip(Dir / "out.zip", "", EZipCompressLevel::Level6, EZipCreationFlag::CancelIfExists));
  ASSERT_EQ(Files.size(), 3u);
  // Count runs from 1 to Total in the order of the AddFile calls, and the end event repeats the
  // number of files written.
  EXPECT_EQ(Files[0], FFileEvent("a.txt", Dir / "a.txt", 1, 3));
  EXPECT_EQ(Files[2], FFileEvent("c.txt", Dir / "c.txt", 3, 3));
  EXPECT_EQ(Ends, (std::vector<std::pair<bool, int64>>{{true, 3}}));
  EXPECT_EQ(Zipper->GetPendingZipCount(), 0);
}

TEST_F(ZipperTest, UnreadableFileFailsTheRunAndRemovesTheArchive) {
  WriteFile(Dir / "a.txt", "a");
  Zipper->AddFile(Dir / "a.txt", "");
  Zipper->AddFile(Dir / "missing.txt", "");
  Listen();
  EXPECT_FALSE(Zipper->Zip(Dir / "out.zip", "", EZipCompressLevel::Level6, EZipCreationFlag::CancelIfExists));
  EXPECT_FALSE(Exists(Dir / "out.zip"));
  // a.txt is written first and has fired its event before missing.txt stops the run. The end event
  // still reports 0 files, since the archive is gone.
  EXPECT_EQ(Files.size(), 1u);
  EXPECT_EQ(Ends, (std::vector<std::pair<bool, int64>>{{false, 0}}));
  EXPECT_NE(Zipper->GetLastError().find("missing.txt"), FString::npos);
}

TEST_F(ZipperTest, EntryNamesThatWouldLeaveTheTargetAreRefused) {
  WriteFile(Dir / "a.txt", "a");
  // "//a.txt" is refused because AddFile drops only one slash and the key still starts with the
  // other. Each key gets a new zipper, so one refused name can't make the next round fail.
  for (const char* Key : {"../a.txt", "x/../../a.txt", "//a.txt", "C:/a.txt", "a\\..\\b.txt"}) {
    UZipper* Fresh = UZipper::CreateZipper();
    Fresh->AddFile(Dir / "a.txt", Key);
    EXPECT_FALSE(Fresh->Zip(Dir / "out.zip", "", EZipCompressLevel::Level6, EZipCreationFlag::Overwrite)) << Key;
    EXPECT_FALSE(Exists(Dir / "out.zip")) << Key;
    Fresh->MarkAsGarbage();
  }
}

TEST_F(ZipperTest, LevelZeroStoresAndOtherLevelsDeflate) {
  WriteFile(Dir / "a.txt", SampleText(4000));
  Zipper->AddFile(Dir / "a.txt", "");
  // A synchronous run keeps the list, so the same zipper can write a.txt into a second archive. In
  // the listings below, 0 is the stored method and 8 is deflate.
  ASSERT_TRUE(Zipper->Zip(Dir / "stored.zip", "", EZipCompressLevel::Level0, EZipCreationFlag::CancelIfExists));
  ASSERT_TRUE(Zipper->Zip(Dir / "deflated.zip", "", EZipCompressLevel::Level9, EZipCreationFlag::CancelIfExists));
  EXPECT_EQ(ListEntries(Dir / "stored.zip").at(0).Method, 0u);
  EXPECT_EQ(ListEntries(Dir / "deflated.zip").at(0).Method, 8u);
  EXPECT_EQ(ListEntries(Dir / "deflated.zip").at(0).UncompressedSize, 4000u);
}

TEST_F(ZipperTest, Zip64RecordsFromTheThresholdOn) {
  WriteFile(Dir / "small.txt", "12345");
  WriteFile(Dir / "large.txt", "123456");
  Zipper->AddFile(Dir / "small.txt", "");
  Zipper->AddFile(Dir / "large.txt", "");
  // small.txt has 5 bytes and large.txt has 6, so this puts one on each side: a size equal to the
  // threshold already gets zip64 records.
  Zipper->SetZip64Threshold(6);
  ASSERT_TRUE(Zipper->Zip(Dir / "out.zip", "", EZipCompressLevel::Level6, EZipCreationFlag::CancelIfExists));
  // The local headers tell: version 4.5, sizes in a zip64 extra field.
  const FString Bytes = ReadFile(Dir / "out.zip");
  // Zip numbers are little-endian. Going through uint8 first keeps bytes from 0x80 up from turning
  // negative when widened.
  auto U16 = [&](std::size_t At) { return unsigned(uint8(Bytes[At])) | unsigned(uint8(Bytes[At + 1])) << 8; };
  std::vector<std::pair<FString, bool>> Seen;
  // Counted from the signature, a local header has the needed version at 4, the name length at 26,
  // the extra length at 28 and the name at 30, with the extra field right behind the name.
  for (std::size_t At = Bytes.find("PK\x03\x04"); At != FString::npos; At = Bytes.find("PK\x03\x04", At + 4)) {
    const unsigned NameLength = U16(At + 26);
    const unsigned ExtraLength = U16(At + 28);
    // Version 4.5 is stored as 45. An extra field begins with a two-byte id and a two-byte size,
    // hence the minimum of 4, and id 0x0001 is zip64. For "large.txt", 9 bytes long, the id is
    // read at At + 39.
    const bool bZip64 = U16(At + 4) == 45 && ExtraLength >= 4 && U16(At + 30 + NameLength) == 0x0001;
    Seen.emplace_back(Bytes.substr(At + 30, NameLength), bZip64);
  }
  EXPECT_EQ(Seen, (std::vector<std::pair<FString, bool>>{{"small.txt", false}, {"large.txt", true}}));
}

TEST_F(ZipperTest, CreationFlagsOnAnExistingArchive) {
  WriteFile(Dir / "a.txt", "a");
  WriteFile(Dir / "b.txt", "b");
  Zipper->AddFile(Dir / "a.txt", "");
  ASSERT_TRUE(Zipper->Zip(Dir / "out.zip", "", EZipCompressLevel::Level6, EZipCreationFlag::Append));  // missing: made
  const FString First = ReadFile(Dir / "out.zip");

  // With b.txt in place of a.txt each flag leaves its own result: CancelIfExists the old bytes,
  // Append both names, Overwrite b.txt alone. Append has to run before Overwrite, which drops the
  // a.txt that Append must keep.
  Zipper->RemoveFile("a.txt");
  Zipper->AddFile(Dir / "b.txt", "");
  EXPECT_FALSE(Zipper->Zip(Dir / "out.zip", "", EZipCompressLevel::Level6, EZipCreationFlag::CancelIfExists));
  EXPECT_EQ(ReadFile(Dir / "out.zip"), First);

  ASSERT_TRUE(Zipper->Zip(Dir / "out.zip", "", EZipCompressLevel::Level6, EZipCreationFlag::Append));
  EXPECT_EQ(EntryNames(Dir / "out.zip"), (std::vector<FString>{"a.txt", "b.txt"}));

  ASSERT_TRUE(Zipper->Zip(Dir / "out.zip", "", EZipCompressLevel::Level6, EZipCreationFlag::Overwrite));
  EXPECT_EQ(EntryNames(Dir / "out.zip"), (std::vector<FString>{"b.txt"}));
}

TEST_F(ZipperTest, FailedAppendKeepsTheArchiveAsItWas) {
  WriteFile(Dir / "a.txt", "a");
  Zipper->AddFile(Dir / "a.txt", "");
  ASSERT_TRUE(Zipper->Zip(Dir / "out.zip", "", EZipCompressLevel::Level6, EZipCreationFlag::CancelIfExists));
  const FString Before = ReadFile(Dir / "out.zip");
  Zipper->AddFile(Dir / "missing.txt", "");
  EXPECT_FALSE(Zipper->Zip(Dir / "out.zip", "", EZipCompressLevel::Level6, EZipCreationFlag::Append));
  // Comparing all the bytes, not just the entry names, also catches leftover data from the failed
  // run.
  EXPECT_EQ(ReadFile(Dir / "out.zip"), Before);
}

TEST_F(ZipperTest, NonAsciiNamesCarryTheUtf8Flag) {
  WriteFile(Dir / "a.txt", "a");
  Zipper->AddFile(Dir / "a.txt", "Farbe_\xC3\xBC.txt");
  Zipper->AddFile(Dir / "a.txt", "plain.txt");
  ASSERT_TRUE(Zipper->Zip(Dir / "out.zip", "", EZipCompressLevel::Level6, EZipCreationFlag::CancelIfExists));
  const std::vector<FEntryInfo> Entries = ListEntries(Dir / "out.zip");
  ASSERT_EQ(Entries.size(), 2u);
  // Bit 11, 0x800, marks a name as UTF-8. One source file gives two entries here because the list
  // is keyed by archive path.
  EXPECT_NE(Entries[0].Flag & 0x800u, 0u);
  EXPECT_EQ(Entries[1].Flag & 0x800u, 0u);
}

TEST_F(ZipperTest, AsyncRunReportsOnTheGameThreadAndKeepsItsLists) {
  WriteFile(Dir / "in/x.txt", "x");
  WriteFile(Dir / "in/y.txt", "y");
  Zipper->AddDirectory(Dir / "in");
  Listen();
  Zipper->ZipAsync(Dir / "out.zip", "", EZipCompressLevel::Level6, EZipCreationFlag::CancelIfExists);
  // Has to be checked before PumpUntil, which delivers the end of the run and with it the
  // unrooting. Until then the root keeps garbage collection away from the zipper.
  EXPECT_TRUE(Zipper->IsRooted());
  ASSERT_TRUE(PumpUntil([&] { return !Ends.empty(); }));
  EXPECT_EQ(Ends, (std::vector<std::pair<bool, int64>>{{true, 2}}));
  EXPECT_EQ(Files.size(), 2u);
  // The same AddDirectory leaves a count of 2 after a synchronous run; an asynchronous one leaves
  // the zipper's own list empty.
  EXPECT_EQ(Zipper->GetFilesCount(), 0);
  EXPECT_FALSE(Zipper->IsRooted());
}

TEST_F(ZipperTest, OverlappingAsyncRunsKeepTheZipperRootedUntilTheLast) {
  WriteFile(Dir / "a.txt", SampleText(200000));
  Zipper->AddFile(Dir / "a.txt", "");
  Listen();
  Zipper->ZipAsync(Dir / "one.zip", "", EZipCompressLevel::Level9, EZipCreationFlag::CancelIfExists);
  Zipper->ZipAsync(Dir / "two.zip", "", EZipCompressLevel::Level9, EZipCreationFlag::CancelIfExists);
  ASSERT_TRUE(PumpUntil([&] { return !Ends.empty(); }));
  // One Drain may deliver both ends, and then there is no moment between them to look at, so the
  // rooted state is checked only if exactly one has arrived.
  if (Ends.size() == 1) {
    EXPECT_TRUE(Zipper->IsRooted());
  }
  ASSERT_TRUE(PumpUntil([&] { return Ends.size() == 2; }));
  EXPECT_FALSE(Zipper->IsRooted());
}

TEST_F(ZipperTest, AsyncRunOfADestroyedZipperFiresNoEvent) {
  WriteFile(Dir / "a.txt", "a");
  Zipper->AddFile(Dir / "a.txt", "");
  Listen();
  Zipper->ZipAsync(Dir / "out.zip", "", EZipCompressLevel::Level6, EZipCreationFlag::CancelIfExists);
  // ZipAsync rooted the zipper, so it must be unrooted and marked before CollectGarbage can
  // destroy it. Clearing the pointer afterwards keeps TearDown away from the dead object.
  Zipper->RemoveFromRoot();
  Zipper->MarkAsGarbage();
  CollectGarbage();
  Zipper = nullptr;
  // The archive must still appear, so the worker can't depend on the zipper being alive.
  ASSERT_TRUE(PumpUntil([&] { return Exists(Dir / "out.zip"); }));
  // The end report follows the archive's move into place; give it time to arrive.
  const auto Until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  // Becomes true once 300 ms have passed. The queue is drained meanwhile, so a late event would be
  // delivered and show up in Ends.
  PumpUntil([&] { return std::chrono::steady_clock::now() > Until; });
  EXPECT_TRUE(Ends.empty());
}

TEST_F(ZipperTest, EncryptedEntriesAreMarkedSo) {
  WriteFile(Dir / "a.txt", SampleText(1000));
  Zipper->AddFile(Dir / "a.txt", "");
  ASSERT_TRUE(Zipper->Zip(Dir / "out.zip", "pw", EZipCompressLevel::Level6, EZipCreationFlag::CancelIfExists));
  const std::vector<FEntryInfo> Entries = ListEntries(Dir / "out.zip");
  ASSERT_EQ(Entries.size(), 1u);
  // Bit 0 marks an encrypted entry. Method and uncompressed size describe the data before
  // encryption, so they read 8 and 1000 as they would without a password.
  EXPECT_NE(Entries[0].Flag & 1u, 0u);
  EXPECT_EQ(Entries[0].Method, 8u);
  EXPECT_EQ(Entries[0].UncompressedSize, 1000u);
}

}  // namespace
