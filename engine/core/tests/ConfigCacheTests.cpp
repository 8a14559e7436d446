/*
 * Checks the ini cache at two levels: the shared GConfig object, which reads, writes and flushes
 * files, and the ParseIni and WriteIni functions that turn sections into text and back. Files live
 * in a temporary folder made per test, because the cache object itself is shared by the tests. The
 * last test checks only the paths of the per-user files.
 */
#include <gtest/gtest.h>

#include "engine/core/ConfigCache.h"
#include "engine/core/FileHelper.h"
#include "engine/core/tests/TempDir.h"

TEST(ConfigCache, ValuesSurviveAFlushAndAFreshRead) {
  FTempDir dir;
  const FString file = dir / "Config/EditorPerProjectUserSettings.ini";
  FConfigCacheIni& config = *GConfig();

  FString out = "kept";
  // A failed lookup must leave the output untouched, so callers can preset a default.
  EXPECT_FALSE(config.GetString("Directories2", "Movie", out, file));
  EXPECT_EQ(out, "kept");
  ASSERT_TRUE(config.SetString("Directories2", "Movie", "/home/me/Videos", file));
  ASSERT_TRUE(config.SetString("Directories2", "Screenshot", "C:\\", file));
  // Section and key are both found regardless of case.
  ASSERT_TRUE(config.GetString("directories2", "MOVIE", out, file));
  EXPECT_EQ(out, "/home/me/Videos");

  // Dropping the file from the cache forces the later GetString to load it again, which proves the
  // round trip through the disk.
  ASSERT_TRUE(config.Flush(/*bRemoveFromCache=*/true, file));
  FString text;
  ASSERT_TRUE(FFileHelper::LoadFileToString(text, file));
  // Pins the exact bytes: CRLF line ends, entries in the order they were set, and a lone trailing
  // backslash written without escaping.
  EXPECT_EQ(text, "[Directories2]\r\nMovie=/home/me/Videos\r\nScreenshot=C:\\\r\n");

  ASSERT_TRUE(config.GetString("Directories2", "Screenshot", out, file));  // read back from disk
  EXPECT_EQ(out, "C:\\");
}

TEST(ConfigCache, AwkwardValuesRoundTripAndCannotInjectEntries) {
  using kelvo::config::ParseIni;
  using kelvo::config::WriteIni;
  kelvo::config::FSections sections;
  auto& section = sections.FindOrAdd("S");
  // Each value would be damaged if written raw: outer spaces would be trimmed, and the one with
  // line breaks would open a section of its own.
  const FString values[] = {"",      "  padded  ",     "\"quoted\"", "line1\r\n[Evil]\r\nKey=1", "back\\slash \"mid\"",
                            "a=b=c", "; not a comment"};
  for (std::size_t i = 0; i < std::size(values); ++i) section.Add("K" + std::to_string(i), values[i]);

  const auto back = ParseIni(WriteIni(sections));
  // A second section here would mean that the [Evil] line had escaped from its value.
  ASSERT_EQ(back.Num(), 1u);
  const auto* read = back.Find("S");
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(read->Num(), std::size(values));
  for (std::size_t i = 0; i < std::size(values); ++i) EXPECT_EQ(read->FindRef("K" + std::to_string(i)), values[i]);

  FTempDir dir;
  const FString file = dir / "u.ini";
  // None of these names would read back as the same key: "a=b" would split at the equals sign,
  // "[x]" would look like a section header and " lead" would lose its space.
  for (const char* badKey : {"", "a=b", "a\nb", "[x]", " lead"})
    EXPECT_FALSE(GConfig()->SetString("S", badKey, "v", file));
  for (const char* badSection : {"", "a]b", "a\r\nb"}) EXPECT_FALSE(GConfig()->SetString(badSection, "k", "v", file));
}

TEST(ConfigCache, ParserSkipsCommentsAndLinesOutsideSections) {
  const auto sections = kelvo::config::ParseIni(
      "orphan=1\n; comment\n# other\n[A]\r\nx = 1 \r\n\r\nbad line\n[B]\ny=2\n[A]\nz=3\n[unclosed\nw=4\n");
  // The second [A] block adds to the first, so A holds both x and z. The count of two also shows
  // that neither the orphan line nor "[unclosed" creates a section.
  ASSERT_EQ(sections.Num(), 2u);
  EXPECT_EQ(sections.Find("A")->FindRef("x"), "1");
  EXPECT_EQ(sections.Find("A")->FindRef("z"), "3");
  EXPECT_EQ(sections.Find("B")->FindRef("y"), "2");
  EXPECT_FALSE(sections.Find("B")->Contains("w"));
}

TEST(ConfigCache, PerUserFileLivesUnderTheSavedFolder) {
  ::setenv("KELVO_SAVED_DIR", "/var/tmp/kelvo-saved-test", 1);
  // The variable must be set before the path is asked for. It is unset at the end so that later
  // tests do not inherit the folder.
  EXPECT_EQ(GGameUserSettingsIni(), "/var/tmp/kelvo-saved-test/Config/GameUserSettings.ini");
  EXPECT_EQ(GEditorPerProjectIni(), GGameUserSettingsIni());
  ::unsetenv("KELVO_SAVED_DIR");
}
