/*
 * Runs FFileHelper against real files, with a fresh FTempDir in each test. Text is held as UTF-8
 * in an FString, and two case tables pair it with exact bytes on disk, one for loading and one for
 * saving. The remaining tests cover round trips, replacement, file modes, appending and refused
 * paths. The byte helpers go through FFileHelper as well, so the text tests also depend on its
 * array calls.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <vector>

#include "engine/core/FileHelper.h"
#include "engine/core/tests/TempDir.h"

namespace {

using Bytes = std::vector<uint8>;

// Uses EXPECT_TRUE because the ASSERT macros return without a value and compile only in void
// functions. A failed load is therefore recorded while the calling test runs on.
Bytes ReadBytes(const FString& path) {
  Bytes bytes;
  EXPECT_TRUE(FFileHelper::LoadFileToArray(bytes, path));
  return bytes;
}

// A literal turned into a string_view ends at its first NUL, so inputs that contain zero bytes are
// spelled out as lists in the tables instead.
Bytes AsBytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

bool WriteBytes(const FString& path, const Bytes& bytes) { return FFileHelper::SaveArrayToFile(bytes, path); }

// The mask drops the file type bits and keeps the permissions: a regular file with st_mode 0100600
// gives 0600.
uint32 ModeOf(const FString& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  return st.st_mode & 0777;
}

}  // namespace

TEST(FileHelper, LoadFileToStringDecodesEveryEncodingItKnows) {
  struct Case {
    const char* Name;
    Bytes In;
    FString Out;
  };
  // EF BF BD is U+FFFD, the replacement character. The bytes 3D D8 00 DE read as D83D DE00, giving
  // 0x10000 + (0x3D << 10) + 0x200 = U+1F600, or F0 9F 98 80 in UTF-8. The cut-off E2 82 is a
  // valid start and yields one replacement, whereas C0 AF yields two and ED A0 80 three, one for
  // each byte. The literal after \xFF is split because a following b would be taken as another hex
  // digit.
  const Case cases[] = {
      {"plain ASCII", AsBytes("{\r\n\t\"a\": 1\r\n}"), "{\r\n\t\"a\": 1\r\n}"},
      {"UTF-8 without BOM", AsBytes("caf\xC3\xA9"), "caf\xC3\xA9"},
      {"UTF-8 BOM is dropped", {0xEF, 0xBB, 0xBF, 'h', 'i'}, "hi"},
      {"UTF-16 LE", {0xFF, 0xFE, 'h', 0, 0xE9, 0}, "h\xC3\xA9"},
      {"UTF-16 BE", {0xFE, 0xFF, 0, 'h', 0, 0xE9}, "h\xC3\xA9"},
      {"UTF-16 LE surrogate pair", {0xFF, 0xFE, 0x3D, 0xD8, 0x00, 0xDE}, "\xF0\x9F\x98\x80"},
      {"UTF-16 lone high surrogate", {0xFF, 0xFE, 0x3D, 0xD8, 'x', 0}, "\xEF\xBF\xBDx"},
      {"UTF-16 lone low surrogate", {0xFF, 0xFE, 0x00, 0xDE}, "\xEF\xBF\xBD"},
      {"UTF-16 odd trailing byte", {0xFF, 0xFE, 'a', 0, 'b'}, "a"},
      {"UTF-16 BOM only", {0xFF, 0xFE}, ""},
      {"invalid UTF-8 byte",
       AsBytes("a\xFF"
               "b"),
       "a\xEF\xBF\xBD"
       "b"},
      {"truncated UTF-8 sequence", AsBytes("a\xE2\x82"), "a\xEF\xBF\xBD"},
      {"overlong UTF-8", AsBytes("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"UTF-8 surrogate", AsBytes("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"empty", {}, ""},
  };
  FTempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const FString path = dir / "in.txt";
    ASSERT_TRUE(WriteBytes(path, c.In));
    // The preset text proves that a successful load overwrites the output even when the file is
    // empty or holds nothing but a byte order mark.
    FString out = "unchanged";
    ASSERT_TRUE(FFileHelper::LoadFileToString(out, path));
    EXPECT_EQ(out, c.Out);
  }
}

TEST(FileHelper, SaveStringToFileWritesTheChosenEncoding) {
  struct Case {
    const char* Name;
    FString Text;
    EEncodingOptions Encoding;
    Bytes Out;
  };
  // AutoDetect writes plain ASCII one byte per character and switches to UTF-16 LE with a mark as
  // soon as a character falls outside it. Empty text gets no mark, so the file has zero bytes.
  // ForceAnsi writes one question mark per character, not per byte: the five bytes C3 A9 E2 82 AC
  // are two characters and become two marks.
  const Case cases[] = {
      {"auto, ASCII stays 8-bit", "{\r\n}", EEncodingOptions::AutoDetect, AsBytes("{\r\n}")},
      {"auto, non-ASCII becomes UTF-16 LE", "\xC3\xA9!", EEncodingOptions::AutoDetect, {0xFF, 0xFE, 0xE9, 0, '!', 0}},
      {"auto, astral character",
       "\xF0\x9F\x98\x80",
       EEncodingOptions::AutoDetect,
       {0xFF, 0xFE, 0x3D, 0xD8, 0x00, 0xDE}},
      {"auto, empty", "", EEncodingOptions::AutoDetect, {}},
      {"ANSI narrows", "a\xC3\xA9\xE2\x82\xAC", EEncodingOptions::ForceAnsi, AsBytes("a??")},
      {"unicode", "a", EEncodingOptions::ForceUnicode, {0xFF, 0xFE, 'a', 0}},
      {"UTF-8 with BOM", "\xC3\xA9", EEncodingOptions::ForceUTF8, {0xEF, 0xBB, 0xBF, 0xC3, 0xA9}},
      {"UTF-8 without BOM", "\xC3\xA9", EEncodingOptions::ForceUTF8WithoutBOM, {0xC3, 0xA9}},
  };
  FTempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const FString path = dir / "out.txt";
    ASSERT_TRUE(FFileHelper::SaveStringToFile(c.Text, path, c.Encoding));
    EXPECT_EQ(ReadBytes(path), c.Out);
  }
}

TEST(FileHelper, TextSurvivesASaveAndLoadInEveryLosslessEncoding) {
  // Holds UTF-8 sequences of two, three and four bytes plus a CR LF pair, so a line-ending
  // conversion would show as well. ForceAnsi is absent from the loop below because it replaces
  // such characters with question marks.
  const FString text = "Name: \xC3\x89lise \xE2\x82\xAC \xF0\x9F\x98\x80\r\n";
  FTempDir dir;
  for (auto encoding : {EEncodingOptions::AutoDetect, EEncodingOptions::ForceUnicode, EEncodingOptions::ForceUTF8,
                        EEncodingOptions::ForceUTF8WithoutBOM}) {
    SCOPED_TRACE(static_cast<int>(encoding));
    ASSERT_TRUE(FFileHelper::SaveStringToFile(text, dir / "t.json", encoding));
    FString back;
    ASSERT_TRUE(FFileHelper::LoadFileToString(back, dir / "t.json"));
    EXPECT_EQ(back, text);
  }
}

TEST(FileHelper, SavingReplacesTheFileAndLeavesNoTemporaryFiles) {
  FTempDir dir;
  const FString path = dir / "Saved/SaveGames/Settings.json";  // folders are made
  // The first text must be the longer one. Writing "second" over it without truncating would leave
  // "second and longer".
  ASSERT_TRUE(FFileHelper::SaveStringToFile("first, and longer", path));
  ASSERT_TRUE(FFileHelper::SaveStringToFile("second", path));
  FString text;
  ASSERT_TRUE(FFileHelper::LoadFileToString(text, path));
  EXPECT_EQ(text, "second");

  // A temporary file left beside the target would raise this count to 2.
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir / "Saved/SaveGames")) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST(FileHelper, FileModeIsAppliedAndKeptOnReplace) {
  FTempDir dir;
  const FString path = dir / "secret.json";
  ASSERT_TRUE(FFileHelper::SaveStringToFile("x", path, EEncodingOptions::AutoDetect, EFileWrite::None, 0600));
  EXPECT_EQ(ModeOf(path), 0600u);
  // This save passes no mode, so 0600 has to come from the file being replaced. Otherwise a
  // rewrite with default arguments could open a private file to other users.
  ASSERT_TRUE(FFileHelper::SaveStringToFile("y", path));
  EXPECT_EQ(ModeOf(path), 0600u);
}

TEST(FileHelper, AppendAddsToTheEndWithOneByteOrderMark) {
  FTempDir dir;
  const FString path = dir / "log.txt";
  // Append creates the missing file and starts it with FF FE. The second call finds content there
  // and adds only 62 00, since another mark would end up in the middle of the text.
  ASSERT_TRUE(FFileHelper::SaveStringToFile("\xC3\xA9", path, EEncodingOptions::ForceUnicode, EFileWrite::Append));
  ASSERT_TRUE(FFileHelper::SaveStringToFile("b", path, EEncodingOptions::ForceUnicode, EFileWrite::Append));
  EXPECT_EQ(ReadBytes(path), (Bytes{0xFF, 0xFE, 0xE9, 0, 'b', 0}));

  ASSERT_TRUE(
      FFileHelper::SaveStringToFile("line1\n", dir / "a.txt", EEncodingOptions::AutoDetect, EFileWrite::Append));
  ASSERT_TRUE(
      FFileHelper::SaveStringToFile("line2\n", dir / "a.txt", EEncodingOptions::AutoDetect, EFileWrite::Append));
  FString text;
  ASSERT_TRUE(FFileHelper::LoadFileToString(text, dir / "a.txt"));
  EXPECT_EQ(text, "line1\nline2\n");
}

TEST(FileHelper, ReadsFailCleanly) {
  FTempDir dir;
  // Both outputs start with known values, because a failed load must leave the caller's data as it
  // was.
  FString text = "kept";
  std::vector<uint8> bytes{1, 2};
  EXPECT_FALSE(FFileHelper::LoadFileToString(text, dir / "missing.json"));
  EXPECT_FALSE(FFileHelper::LoadFileToString(text, dir.Get()));    // a folder
  EXPECT_FALSE(FFileHelper::LoadFileToArray(bytes, "/dev/zero"));  // not a regular file: would never end
  EXPECT_EQ(text, "kept");
  EXPECT_EQ(bytes, (std::vector<uint8>{1, 2}));

  // The size limit is inclusive: ten bytes pass with a limit of 10 and fail with 9.
  ASSERT_TRUE(FFileHelper::SaveStringToFile("0123456789", dir / "ten.bin"));
  EXPECT_FALSE(FFileHelper::LoadFileToArray(bytes, dir / "ten.bin", 9));
  EXPECT_TRUE(FFileHelper::LoadFileToArray(bytes, dir / "ten.bin", 10));
  EXPECT_EQ(bytes.size(), 10u);
  EXPECT_FALSE(FFileHelper::LoadFileToString(text, dir / "ten.bin", 4));
}

TEST(FileHelper, WritesFailCleanly) {
  FTempDir dir;
  EXPECT_FALSE(FFileHelper::SaveStringToFile("x", ""));
  EXPECT_FALSE(FFileHelper::SaveStringToFile("x", dir.Get()));  // a folder is not replaced
  EXPECT_TRUE(std::filesystem::is_directory(dir.Get()));
  // With a regular file at this path, the parent folder needed for "file/below" cannot be made.
  ASSERT_TRUE(FFileHelper::SaveStringToFile("x", dir / "file"));
  EXPECT_FALSE(FFileHelper::SaveStringToFile("x", dir / "file/below"));  // a file is in the way

  // A NUL inside the name must not write to the name before it.
  const FString cut = dir / "victim.json";
  EXPECT_FALSE(FFileHelper::SaveStringToFile("x", cut + FString(1, '\0') + ".tmp"));
  EXPECT_FALSE(std::filesystem::exists(cut));
  FString text;
  // The name before the NUL does exist and is readable, so a path cut short there would load and
  // return true.
  EXPECT_FALSE(FFileHelper::LoadFileToString(text, dir / "file" + FString(1, '\0') + "x"));
}
