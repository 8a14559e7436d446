// Archives of every layout the format allows, and hostile ones, made by
// tests/data/make_zip.py with Python's zipfile and struct: the readable
// ones extract whole, the others are refused before a byte is written.

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "cloud/zip/ZipArchiveReader.h"
#include "cloud/zip/tests/ZipTestSupport.h"

namespace {

using namespace kelvo::zip_tests;
using kelvo::zip::ExtractZipArchive;
using kelvo::zip::FZipExtractRequest;
using kelvo::zip::FZipExtractResult;

FString Repeat(const FString& Piece, int Times) {
  FString Out;
  for (int i = 0; i < Times; ++i) Out += Piece;
  return Out;
}

// What make_zip.py stores in every readable shape.
std::vector<std::pair<FString, FString>> ReadableEntries() {
  FString Bytes;
  for (int i = 0; i < 256; ++i) Bytes += static_cast<char>(i);
  return {{"a.txt", Repeat("alpha ", 2000)}, {"sub/b.bin", Repeat(Bytes, 40)}, {"empty.txt", ""}};
}

bool MakeShape(const FString& Archive, const FString& Shape) {
  const FProcessRunResult Run = RunTool("python3", {FString(KELVO_TEST_DATA_DIR) + "/make_zip.py", Archive, Shape});
  EXPECT_TRUE(Run.Succeeded()) << Shape << ": " << Run.StdOut;
  return Run.Succeeded();
}

std::size_t FilesBelow(const FString& Folder) {
  std::error_code ec;
  std::size_t Count = 0;
  for (auto It = std::filesystem::recursive_directory_iterator(Folder, ec);
       !ec && It != std::filesystem::recursive_directory_iterator(); It.increment(ec))
    if (!It->is_directory()) ++Count;
  return Count;
}

FZipExtractResult Extract(const FString& Archive, const FString& Target, uint64 MaxUnpackRatio = 1100) {
  FZipExtractRequest Request;
  Request.ArchivePath = Archive;
  Request.TargetFolder = Target;
  Request.MaxUnpackRatio = MaxUnpackRatio;
  return ExtractZipArchive(Request);
}

TEST(ZipHostileArchives, EveryLayoutOfTheFormatExtractsWhole) {
  // zip64 extra fields in the local headers only; zip64 sizes and offsets in
  // both headers; a zip64 end record; data descriptors; a self-extracting
  // stub in front; a long archive comment; an empty entry with no deflate
  // stream.
  for (const char* Shape :
       {"local-zip64", "central-zip64", "zip64-end", "descriptors", "stub", "comment", "bare-empty"}) {
    FScratchDir Dir;
    ASSERT_TRUE(MakeShape(Dir / "in.zip", Shape));
    const FZipExtractResult Result = Extract(Dir / "in.zip", Dir / "out");
    EXPECT_EQ(Result.Count, 3) << Shape << ": " << Result.Error;
    for (const auto& [Name, Content] : ReadableEntries())
      EXPECT_EQ(ReadFile(Dir / ("out/" + Name)), Content) << Shape << " " << Name;
    // unzip agrees that the fixture is sound; it and 7z refuse an empty
    // entry without a stream, which Python and minizip take.
    if (FString(Shape) != "bare-empty") {
      EXPECT_TRUE(RunTool("unzip", {"-tq", Dir / "in.zip"}).Succeeded()) << Shape;
    }
  }
}

TEST(ZipHostileArchives, InfoZipForcedZip64ExtractsWhole) {
  ASSERT_TRUE(HasTool("zip"));
  FScratchDir Dir;
  for (const auto& [Name, Content] : ReadableEntries()) WriteFile(Dir / ("in/" + Name), Content);
  ASSERT_TRUE(RunTool("sh", {"-c", "cd \"$1\" && zip -q -fz -r ../in.zip .", "sh", Dir / "in"}).Succeeded());
  const FZipExtractResult Result = Extract(Dir / "in.zip", Dir / "out");
  EXPECT_GT(Result.Count, 0) << Result.Error;
  for (const auto& [Name, Content] : ReadableEntries()) EXPECT_EQ(ReadFile(Dir / ("out/" + Name)), Content) << Name;
}

struct FRefusalCase {
  const char* Shape;
  // Must appear in the error line.
  const char* Why;
};

// The archive of Case.Shape extracts nothing, says why, and leaves only itself in its folder.
void ExpectRefusedBeforeWriting(const FRefusalCase& Case) {
  FScratchDir Dir;
  if (!MakeShape(Dir / "in.zip", Case.Shape)) return;
  const FZipExtractResult Result = Extract(Dir / "in.zip", Dir / "out");
  EXPECT_EQ(Result.Count, 0) << Case.Shape;
  EXPECT_NE(Result.Error.find(Case.Why), FString::npos) << Case.Shape << ": " << Result.Error;
  EXPECT_EQ(FilesBelow(Dir.Path()), 1u) << Case.Shape << ": something was written";
}

TEST(ZipHostileArchives, MethodsWeDoNotDecodeAreRefusedByNameAndMethod) {
  // Each archive holds a plain entry before the one we cannot decode.
  const FRefusalCase Cases[] = {
      {"bzip2", "entry \"bad.bin\" uses compression method 12 (bzip2), which is not supported"},
      {"lzma", "entry \"bad.bin\" uses compression method 14 (LZMA), which is not supported"},
      {"zstandard", "entry \"bad.bin\" uses compression method 93 (Zstandard), which is not supported"},
      {"unknown-method", "entry \"bad.bin\" uses compression method 77 (unknown), which is not supported"},
      {"aes", "entry \"bad.bin\" is AES-encrypted (method 99), which is not supported"},
      {"strong-encryption", "entry \"bad.bin\" uses strong encryption (method 8), which is not supported"},
  };
  for (const FRefusalCase& Case : Cases) ExpectRefusedBeforeWriting(Case);
}

TEST(ZipHostileArchives, BombShapesAreRefusedBeforeWriting) {
  const FRefusalCase Cases[] = {
      {"shared-data", "overlap in the archive (possible zip bomb)"},
      {"overlapped", "entries \"outer.bin\" and \"inner.bin\" overlap in the archive (possible zip bomb)"},
      {"into-directory", "entry \"long.bin\" has data past the end of the archive's entries"},
      {"claims-huge", "the archive unpacks to 1099511627776 bytes, more than the"},
      {"count-claim", "it claims 60000 entries"},
      {"zip64-count-claim", "it claims 1099511627776 entries"},
  };
  for (const FRefusalCase& Case : Cases) ExpectRefusedBeforeWriting(Case);
}

TEST(ZipHostileArchives, EntryThatInflatesPastItsSizeLeavesNoFile) {
  ExpectRefusedBeforeWriting({"inflates-beyond", "small.bin holds more data than its header says"});
}

TEST(ZipHostileArchives, UnpackRatioIsASetting) {
  FScratchDir Dir;
  ASSERT_TRUE(MakeShape(Dir / "letters.zip", "one-letter"));
  const FZipExtractResult Tight = Extract(Dir / "letters.zip", Dir / "tight", 100);
  EXPECT_EQ(Tight.Count, 0);
  EXPECT_NE(Tight.Error.find("possible zip bomb"), FString::npos) << Tight.Error;
  EXPECT_FALSE(Exists(Dir / "tight/letters.txt"));
  for (const uint64 Ratio : {uint64(0), FZipExtractRequest{}.MaxUnpackRatio}) {
    const FString Out = Dir / ("ratio-" + std::to_string(Ratio));
    EXPECT_EQ(Extract(Dir / "letters.zip", Out, Ratio).Count, 1) << Ratio;
    EXPECT_EQ(ReadFile(Out + "/letters.txt"), FString(1 << 20, 'z')) << Ratio;
  }
}

TEST(ZipHostileArchives, CutArchivesFailWithAReason) {
  FScratchDir Dir;
  ASSERT_TRUE(MakeShape(Dir / "whole.zip", "central-zip64"));
  const FString Whole = ReadFile(Dir / "whole.zip");
  // Cut inside the data, inside the directory, inside the end records.
  for (const std::size_t Keep : {std::size_t(40), Whole.size() / 2, Whole.size() - 30, Whole.size() - 1}) {
    const FString Archive = Dir / ("cut-" + std::to_string(Keep) + ".zip");
    WriteFile(Archive, Whole.substr(0, Keep));
    const FZipExtractResult Result = Extract(Archive, Dir / ("out-" + std::to_string(Keep)));
    EXPECT_EQ(Result.Count, 0) << Keep;
    EXPECT_FALSE(Result.Error.empty()) << Keep;
  }
}

}  // namespace
