/*
 * Pins down which entry names WhyEntryNameIsUnsafe accepts, where an empty answer means no
 * objection, and what IsPlainAscii takes as ASCII.
 */
#include <gtest/gtest.h>

#include "cloud/zip/ZipEntryName.h"

namespace {

using kelvo::zip::IsPlainAscii;
using kelvo::zip::WhyEntryNameIsUnsafe;

struct FNameCase {
  const char* Name;
  bool bSafe;
};

TEST(ZipEntryName, TraversalTable) {
  const FNameCase Cases[] = {
      {"a.txt", true},
      {"docs/a.txt", true},
      {"docs/", true},
      {"/x.txt", true},  // one leading slash stays inside the folder
      {"./a.txt", true},
      {"a..b/c..txt", true},
      {"..", false},
      {"../x.txt", false},
      {"docs/../../x.txt", false},
      {"docs/..", false},
      {"//etc/passwd", false},
      {"C:/Windows/x.txt", false},
      {"c:x.txt", false},
      {"docs\\..\\x.txt", false},
      {"a\\b.txt", false},
      {"", false},
  };
  for (const FNameCase& Case : Cases) EXPECT_EQ(WhyEntryNameIsUnsafe(Case.Name).empty(), Case.bSafe) << Case.Name;
  // The explicit length 3 keeps the NUL inside the string; from the bare literal the name would
  // end as "a".
  EXPECT_FALSE(WhyEntryNameIsUnsafe(std::string("a\0b", 3)).empty());
}

TEST(ZipEntryName, PlainAscii) {
  EXPECT_TRUE(IsPlainAscii("Renders/shot_01.png"));
  // The two escaped bytes are one letter in UTF-8, both above 0x7F.
  EXPECT_FALSE(IsPlainAscii("Farbvariante_\xC3\xBC.json"));
}

}  // namespace
