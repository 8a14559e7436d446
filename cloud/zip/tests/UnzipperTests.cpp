/*
 * Drives UUnzipper against archives made by Python or by UZipper in scratch folders, and checks
 * results, files on disk and events. Extract starts one asynchronous run and pumps until the
 * fixture's listener has recorded its end in Ends; per-file events collect in Files. Tests that
 * call UnzipAllAsync themselves are about what happens before the call returns or while two runs
 * overlap.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <tuple>
#include <vector>

#include "cloud/zip/Unzipper.h"
#include "cloud/zip/Zipper.h"
#include "cloud/zip/tests/ZipTestSupport.h"

namespace {

using namespace kelvo::zip_tests;

using FFileEvent = std::tuple<FString, FString, int64, int64>;

class UnzipperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Unzipper = UUnzipper::CreateUnzipper();
    Listen();
  }
  void TearDown() override {
    // A run cut short by a failed assertion may have left the object rooted, which would keep it
    // from collection.
    if (::IsValid(Unzipper)) {
      Unzipper->RemoveFromRoot();
      Unzipper->MarkAsGarbage();
    }
    CollectGarbage();
  }
  void Listen() {
    Unzipper->OnFileUnzippedNative.AddLambda([this](const FString& Name, const FString& Path, int64 K, int64 Total) {
      Files.emplace_back(Name, Path, K, Total);
    });
    Unzipper->OnFilesUnzippedNative.AddLambda(
        [this](bool bSuccess, int64 Count) { Ends.emplace_back(bSuccess, Count); });
  }
  // Runs one extraction to its end.
  std::pair<bool, int64> Extract(const FString& Archive, const FString& Target, const FString& Password = "",
                                 bool bForce = false) {
    // Cleared so that an earlier run's end cannot satisfy the wait; Files is left to build up
    // across calls.
    Ends.clear();
    Unzipper->SetArchive(Archive);
    Unzipper->UnzipAllAsync(Target, Password, bForce);
    EXPECT_TRUE(PumpUntil([&] { return !Ends.empty(); }));
    // The count -1 marks a run whose end never came, apart from the 0 of a failed one.
    return Ends.empty() ? std::pair<bool, int64>{false, -1} : Ends.back();
  }

  FScratchDir Dir;
  UUnzipper* Unzipper = nullptr;
  std::vector<FFileEvent> Files;
  std::vector<std::pair<bool, int64>> Ends;
};

TEST_F(UnzipperTest, IsValidNeedsAnExistingArchive) {
  EXPECT_FALSE(Unzipper->IsValid());
  // One byte of content is enough: IsValid asks for the file, not for a readable archive.
  WriteFile(Dir / "a.zip", "x");
  Unzipper->SetArchive(Dir / "a.zip");
  EXPECT_TRUE(Unzipper->IsValid());
  EXPECT_EQ(Unzipper->GetBufferSize(), 8192);
}

TEST_F(UnzipperTest, MissingArchiveFailsBeforeTheCallReturns) {
  Unzipper->SetArchive(Dir / "missing.zip");
  Unzipper->UnzipAllAsync(Dir / "out", "", false);
  // No pumping comes before this, so the failure must have been broadcast inside the call.
  EXPECT_EQ(Ends, (std::vector<std::pair<bool, int64>>{{false, 0}}));
  EXPECT_FALSE(Unzipper->IsRooted());
}

TEST_F(UnzipperTest, FoldersAndFilesAreWrittenWithTheirEntryNumbers) {
  ASSERT_TRUE(MakeZipWithPython(Dir / "in.zip", {{"docs/", ""}, {"docs/a.txt", "alpha"}, {"b.txt", "beta"}}));
  EXPECT_EQ(Extract(Dir / "in.zip", Dir / "out"), (std::pair<bool, int64>{true, 3}));
  EXPECT_EQ(ReadFile(Dir / "out/docs/a.txt"), "alpha");
  EXPECT_EQ(ReadFile(Dir / "out/b.txt"), "beta");
  // Entry numbers count folders too: "docs/" takes 1 without an event, so a.txt is 2 of 3.
  EXPECT_EQ(Files, (std::vector<FFileEvent>{{"docs/a.txt", Dir / "out/docs/a.txt", 2, 3},
                                            {"b.txt", Dir / "out/b.txt", 3, 3}}));
  EXPECT_FALSE(Unzipper->IsRooted());
}

TEST_F(UnzipperTest, ExistingFilesStayUnlessForced) {
  ASSERT_TRUE(MakeZipWithPython(Dir / "in.zip", {{"a.txt", "new"}}));
  WriteFile(Dir / "out/a.txt", "old");
  // A file kept as it was still counts towards success, but raises no event.
  EXPECT_EQ(Extract(Dir / "in.zip", Dir / "out"), (std::pair<bool, int64>{true, 1}));
  EXPECT_EQ(ReadFile(Dir / "out/a.txt"), "old");
  EXPECT_TRUE(Files.empty());
  EXPECT_EQ(Extract(Dir / "in.zip", Dir / "out", "", true), (std::pair<bool, int64>{true, 1}));
  EXPECT_EQ(ReadFile(Dir / "out/a.txt"), "new");
}

TEST_F(UnzipperTest, NamesThatLeaveTheTargetFailTheRun) {
  for (const char* Name : {"../x.txt", "a/../../x.txt", "//x.txt", "C:/x.txt", "a\\..\\..\\x.txt"}) {
    FScratchDir Case;
    ASSERT_TRUE(MakeZipWithPython(Case / "in.zip", {{"ok.txt", "ok"}, {Name, "evil"}}));
    // The target is two levels down, so one step up lands in out/x.txt and two in x.txt, both
    // looked for below. The count is 0 although ok.txt comes first.
    EXPECT_EQ(Extract(Case / "in.zip", Case / "out/deep"), (std::pair<bool, int64>{false, 0})) << Name;
    EXPECT_FALSE(Exists(Case / "out/x.txt")) << Name;
    EXPECT_FALSE(Exists(Case / "x.txt")) << Name;
    EXPECT_NE(Unzipper->GetLastError().find("refused"), FString::npos) << Name;
  }
}

TEST_F(UnzipperTest, LeadingSlashStaysInsideTheTarget) {
  ASSERT_TRUE(MakeZipWithPython(Dir / "in.zip", {{"/x.txt", "x"}}));
  EXPECT_EQ(Extract(Dir / "in.zip", Dir / "out"), (std::pair<bool, int64>{true, 1}));
  EXPECT_EQ(ReadFile(Dir / "out/x.txt"), "x");
}

TEST_F(UnzipperTest, SymbolicLinksInTheTargetAreNotFollowed) {
  ::mkdir((Dir / "outside").c_str(), 0755);
  ::mkdir((Dir / "out").c_str(), 0755);
  ASSERT_EQ(::symlink((Dir / "outside").c_str(), (Dir / "out/link").c_str()), 0);
  // This link points at a file that does not exist; writing through it would create the file
  // outside.
  ASSERT_EQ(::symlink((Dir / "outside/file.txt").c_str(), (Dir / "out/file.txt").c_str()), 0);
  ASSERT_TRUE(MakeZipWithPython(Dir / "dir.zip", {{"link/x.txt", "x"}}));
  ASSERT_TRUE(MakeZipWithPython(Dir / "file.zip", {{"file.txt", "x"}}));
  // Forced, so that a refusal cannot be mistaken for leaving an existing file alone.
  EXPECT_FALSE(Extract(Dir / "dir.zip", Dir / "out", "", true).first);
  EXPECT_FALSE(Extract(Dir / "file.zip", Dir / "out", "", true).first);
  EXPECT_FALSE(Exists(Dir / "outside/x.txt"));
  EXPECT_FALSE(Exists(Dir / "outside/file.txt"));
}

TEST_F(UnzipperTest, EmptyArchiveFails) {
  // Well formed but without entries, which still counts as a failed run.
  ASSERT_TRUE(MakeZipWithPython(Dir / "empty.zip", {}));
  EXPECT_EQ(Extract(Dir / "empty.zip", Dir / "out"), (std::pair<bool, int64>{false, 0}));
}

TEST_F(UnzipperTest, NotAZipArchiveFails) {
  WriteFile(Dir / "junk.zip", "this is not a zip archive at all");
  EXPECT_EQ(Extract(Dir / "junk.zip", Dir / "out"), (std::pair<bool, int64>{false, 0}));
}

TEST_F(UnzipperTest, OneByteBufferExtractsWhole) {
  const FString Text = SampleText(5000);
  ASSERT_TRUE(MakeZipWithPython(Dir / "in.zip", {{"a.txt", Text}}));
  // Makes chunk boundaries fall throughout the 5000 bytes, so a lost or repeated piece would show.
  Unzipper->SetBufferSize(1);
  EXPECT_EQ(Extract(Dir / "in.zip", Dir / "out"), (std::pair<bool, int64>{true, 1}));
  EXPECT_EQ(ReadFile(Dir / "out/a.txt"), Text);
}

TEST_F(UnzipperTest, CorruptedCrcFailsTheEntryAndLeavesNoFile) {
  // Stored and deflated entries both have to be checked against the CRC.
  for (const bool bDeflate : {false, true}) {
    FScratchDir Case;
    const FString Text = SampleText(3000);
    ASSERT_TRUE(MakeZipWithPython(Case / "in.zip", {{"a.txt", Text}}, bDeflate));
    // Flip one stored CRC byte in the local and the central header.
    FString Bytes = ReadFile(Case / "in.zip");
    // The step sets At to npos, so the body runs at most once; the CRC begins 14 bytes into a
    // local header.
    for (std::size_t At = Bytes.find("PK\x03\x04"); At != FString::npos; At = FString::npos) Bytes[At + 14] ^= 0x5A;
    const std::size_t Central = Bytes.find("PK\x01\x02");
    ASSERT_NE(Central, FString::npos);
    // Here the CRC sits at offset 16. The same change in both headers keeps them in agreement, so
    // only the data can give the mismatch away.
    Bytes[Central + 16] ^= 0x5A;
    WriteFile(Case / "in.zip", Bytes);
    EXPECT_EQ(Extract(Case / "in.zip", Case / "out"), (std::pair<bool, int64>{false, 0})) << bDeflate;
    EXPECT_FALSE(Exists(Case / "out/a.txt"));
    EXPECT_NE(Unzipper->GetLastError().find("CRC"), FString::npos) << Unzipper->GetLastError();
  }
}

TEST_F(UnzipperTest, TotalSizeLimitStopsTheRun) {
  ASSERT_TRUE(MakeZipWithPython(Dir / "bomb.zip", {{"a.txt", FString(20000, 'a')}, {"b.txt", FString(20000, 'b')}}));
  // Either file of 20000 bytes fits in 30000; the 40000 together do not.
  Unzipper->SetMaxTotalSize(30000);
  EXPECT_EQ(Extract(Dir / "bomb.zip", Dir / "out"), (std::pair<bool, int64>{false, 0}));
  EXPECT_FALSE(Exists(Dir / "out/b.txt"));
}

TEST_F(UnzipperTest, EncryptedArchiveNeedsTheRightPassword) {
  WriteFile(Dir / "a.txt", SampleText(2000));
  UZipper* Zipper = UZipper::CreateZipper();
  Zipper->AddFile(Dir / "a.txt", "");
  // Zip returns with the archive finished, so no pumping is needed.
  ASSERT_TRUE(Zipper->Zip(Dir / "in.zip", "right", EZipCompressLevel::Level6, EZipCreationFlag::CancelIfExists));
  Zipper->MarkAsGarbage();
  EXPECT_FALSE(Extract(Dir / "in.zip", Dir / "none").first);
  EXPECT_FALSE(Extract(Dir / "in.zip", Dir / "wrong", "wrong").first);
  EXPECT_FALSE(Exists(Dir / "wrong/a.txt"));
  EXPECT_EQ(Extract(Dir / "in.zip", Dir / "right", "right"), (std::pair<bool, int64>{true, 1}));
  EXPECT_EQ(ReadFile(Dir / "right/a.txt"), ReadFile(Dir / "a.txt"));
}

TEST_F(UnzipperTest, OverlappingRunsKeepTheUnzipperRootedUntilTheLast) {
  ASSERT_TRUE(MakeZipWithPython(Dir / "in.zip", {{"a.txt", SampleText(100000)}}));
  Unzipper->SetArchive(Dir / "in.zip");
  Unzipper->UnzipAllAsync(Dir / "one", "", false);
  Unzipper->UnzipAllAsync(Dir / "two", "", false);
  EXPECT_EQ(Unzipper->GetPendingUnzipCount(), 2);
  ASSERT_TRUE(PumpUntil([&] { return !Ends.empty(); }));
  // Both ends may arrive in one pump, and then there is no moment between them to look at.
  if (Ends.size() == 1) {
    EXPECT_TRUE(Unzipper->IsRooted());
  }
  ASSERT_TRUE(PumpUntil([&] { return Ends.size() == 2; }));
  EXPECT_FALSE(Unzipper->IsRooted());
}

}  // namespace
