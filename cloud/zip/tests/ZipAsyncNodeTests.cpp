/*
 * Exercises the three nodes from factory to final event. Bind attaches recorders to a node's
 * delegates, Activate starts the work, and PumpUntil waits until one of the two ending events is
 * in. Expected tuples spell out what each node puts in its event slots, which differs between
 * them. The order of binding and activating matters and has a test of its own.
 */
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "cloud/zip/UnzipArchiveProxy.h"
#include "cloud/zip/ZipDirectoryProxy.h"
#include "cloud/zip/ZipFilesProxy.h"
#include "cloud/zip/tests/ZipTestSupport.h"

namespace {

using namespace kelvo::zip_tests;

using FEvent = std::tuple<FString, FString, int64, int64>;

// Plain records of what the delegates delivered; a run ends in Done or in Errors, and Ended
// accepts either.
struct FNodeEvents {
  std::vector<FEvent> Files;
  std::vector<FEvent> Done;
  std::vector<FEvent> Errors;
  bool Ended() const { return !Done.empty() || !Errors.empty(); }
};

// Takes pointers to members because the nodes name their file and success events differently;
// OnError is common to them. With bPerFile false the per-file event stays unbound, which the node
// sees in Activate. Events is held by reference and has to outlive the node's run.
template <class TNode, class FFileEvent, class FDoneEvent>
void Bind(FNodeEvents& Events, TNode* Node, FFileEvent TNode::*OnFile, FDoneEvent TNode::*OnDone, bool bPerFile) {
  if (bPerFile)
    (Node->*OnFile).AddLambda([&Events](FString A, FString B, int64 C, int64 D) {
      Events.Files.emplace_back(A, B, C, D);
    });
  (Node->*OnDone).AddLambda([&Events](FString A, FString B, int64 C, int64 D) {
    Events.Done.emplace_back(A, B, C, D);
  });
  Node->OnError.AddLambda(
      [&Events](FString A, FString B, int64 C, int64 D) { Events.Errors.emplace_back(A, B, C, D); });
}

class ZipAsyncNodeTest : public ::testing::Test {
 protected:
  // Sweeps up nodes that gave themselves up when their run ended.
  void TearDown() override { CollectGarbage(); }
  FScratchDir Dir;
  FNodeEvents Events;
};

TEST_F(ZipAsyncNodeTest, ZipDirectoryReportsEachFileThenTheEnd) {
  WriteFile(Dir / "in/a.txt", "a");
  WriteFile(Dir / "in/b.txt", "b");
  UZipDirectoryProxy* Node = UZipDirectoryProxy::ZipDirectory(
      Dir / "in", Dir / "out.zip", "", EZipCreationFlag::CancelIfExists, EZipCompressLevel::Level6);
  Bind(Events, Node, &UZipDirectoryProxy::OnFileZipped, &UZipDirectoryProxy::OnDirectoryZipped, true);
  Node->Activate();
  // The end is posted by the worker and delivered only while pumping, so it cannot have come yet.
  EXPECT_FALSE(Events.Ended());
  ASSERT_TRUE(PumpUntil([&] { return Events.Ended(); }));
  // Entry key, disk path, number so far and total.
  EXPECT_EQ(Events.Files, (std::vector<FEvent>{{"a.txt", Dir / "in/a.txt", 1, 2}, {"b.txt", Dir / "in/b.txt", 2, 2}}));
  EXPECT_EQ(Events.Done, (std::vector<FEvent>{{"", "", 2, 2}}));
  EXPECT_TRUE(Node->IsGarbage());
}

TEST_F(ZipAsyncNodeTest, ZipFilesNamesTheArchiveInItsEvents) {
  WriteFile(Dir / "a.txt", "a");
  UZipFilesProxy* Node = UZipFilesProxy::ZipFiles({{Dir / "a.txt", "/docs/a.txt"}}, Dir / "out.zip", "pw",
                                                  EZipCreationFlag::CancelIfExists, EZipCompressLevel::Level6);
  Bind(Events, Node, &UZipFilesProxy::OnFileZipped, &UZipFilesProxy::OnDirectoryZipped, true);
  Node->Activate();
  ASSERT_TRUE(PumpUntil([&] { return Events.Ended(); }));
  // The leading slash is gone from the key, and the archive's path stands where the directory node
  // gives the disk path.
  EXPECT_EQ(Events.Files, (std::vector<FEvent>{{"docs/a.txt", Dir / "out.zip", 1, 1}}));
  EXPECT_EQ(Events.Done, (std::vector<FEvent>{{"", Dir / "out.zip", 1, 1}}));
  EXPECT_EQ(EntryNames(Dir / "out.zip"), (std::vector<FString>{"docs/a.txt"}));
}

TEST_F(ZipAsyncNodeTest, ZipFilesWithNothingFailsAndLeavesNoArchive) {
  UZipFilesProxy* Node =
      UZipFilesProxy::ZipFiles({}, Dir / "out.zip", "", EZipCreationFlag::CancelIfExists, EZipCompressLevel::Level6);
  Bind(Events, Node, &UZipFilesProxy::OnFileZipped, &UZipFilesProxy::OnDirectoryZipped, true);
  Node->Activate();
  ASSERT_TRUE(PumpUntil([&] { return Events.Ended(); }));
  // Writing no files makes the run a failure, with zero for both numbers.
  EXPECT_EQ(Events.Errors, (std::vector<FEvent>{{"", Dir / "out.zip", 0, 0}}));
  EXPECT_FALSE(Exists(Dir / "out.zip"));
}

TEST_F(ZipAsyncNodeTest, PerFileListenersBoundAfterActivateHearNothing) {
  WriteFile(Dir / "in/a.txt", "a");
  UZipDirectoryProxy* Node = UZipDirectoryProxy::ZipDirectory(
      Dir / "in", Dir / "out.zip", "", EZipCreationFlag::CancelIfExists, EZipCompressLevel::Level6);
  Bind(Events, Node, &UZipDirectoryProxy::OnFileZipped, &UZipDirectoryProxy::OnDirectoryZipped, false);
  Node->Activate();
  // Too late: Activate saw no listener and did not subscribe to the zipper's per-file event.
  Node->OnFileZipped.AddLambda([&](FString A, FString B, int64 C, int64 D) { Events.Files.emplace_back(A, B, C, D); });
  ASSERT_TRUE(PumpUntil([&] { return Events.Ended(); }));
  EXPECT_TRUE(Events.Files.empty());
  EXPECT_EQ(Events.Done.size(), 1u);
}

TEST_F(ZipAsyncNodeTest, UnzipArchiveReportsFilesAndTheEnd) {
  ASSERT_TRUE(MakeZipWithPython(Dir / "in.zip", {{"docs/", ""}, {"docs/a.txt", "a"}}));
  UUnzipArchiveProxy* Node = UUnzipArchiveProxy::UnzipZipArchive(Dir / "in.zip", Dir / "out", "", false);
  Bind(Events, Node, &UUnzipArchiveProxy::OnFileUnzipped, &UUnzipArchiveProxy::OnArchiveUnzipped, true);
  Node->Activate();
  ASSERT_TRUE(PumpUntil([&] { return Events.Ended(); }));
  // The folder is entry 1, so the only file event carries 2 of 2.
  EXPECT_EQ(Events.Files, (std::vector<FEvent>{{"docs/a.txt", Dir / "out/docs/a.txt", 2, 2}}));
  EXPECT_EQ(Events.Done, (std::vector<FEvent>{{"", "", 2, 2}}));
}

TEST_F(ZipAsyncNodeTest, UnzipOfAMissingArchiveFailsInsideActivate) {
  UUnzipArchiveProxy* Node = UUnzipArchiveProxy::UnzipZipArchive(Dir / "missing.zip", Dir / "out", "", false);
  Bind(Events, Node, &UUnzipArchiveProxy::OnFileUnzipped, &UUnzipArchiveProxy::OnArchiveUnzipped, true);
  Node->Activate();
  // No pump here: the error arrives during Activate, so it reaches only listeners bound earlier.
  EXPECT_EQ(Events.Errors, (std::vector<FEvent>{{"", "", 0, 0}}));
}

TEST_F(ZipAsyncNodeTest, NodesAreReachableByName) {
  // Fills the leading argument, which the registered function ignores.
  UObject* Library = NewObject<UObject>();
  auto Made =
      UZipDirectoryProxy::StaticClass()
          ->FindFunction<UZipDirectoryProxy*(UObject*, FString, FString, FString, EZipCreationFlag, EZipCompressLevel)>(
              "ZipDirectory");
  ASSERT_NE(Made, nullptr);
  UZipDirectoryProxy* Node =
      (*Made)(Library, Dir / "in", Dir / "out.zip", "", EZipCreationFlag::Overwrite, EZipCompressLevel::Level1);
  ASSERT_NE(Node, nullptr);
  EXPECT_EQ(Node->ResultLocation, Dir / "out.zip");
  ASSERT_NE(Node->GetZipper(), nullptr);
  EXPECT_EQ(Node->GetZipper()->GetOuter(), Node);
  EXPECT_EQ(UZipDirectoryProxy::StaticClass()->GetPackageName(), "/Script/ZipIt");
  // Never activated, so no finished run will release it.
  Node->MarkAsGarbage();
  Library->MarkAsGarbage();
}

}  // namespace
