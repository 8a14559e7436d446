/*
 * Holds two path checks against one table: whether a name stays inside its folder, and whether it
 * is a bare file name without any folder part.
 */
#include <gtest/gtest.h>

#include "cloud/storage/StorageKeys.h"

namespace {

TEST(StorageKeyTest, NamesThatWouldLeaveTheirFolderAreRefused) {
  struct FCase {
    const char* Name;
    bool bConfined;
    bool bPlain;
  };
  // The form of a name decides, not where it would lead: "tex/./wood.png" stays inside its folder
  // and is still refused. Backslashes and drive prefixes are refused although POSIX allows them in
  // file names.
  const FCase Cases[] = {
      {"chair.gltf", true, true},
      {"chairs/chair.gltf", true, false},
      {"tex/wood grain.png", true, false},
      {"", false, false},
      {".", false, false},
      {"..", false, false},
      {"../evil.png", false, false},
      {"tex/../../evil.png", false, false},
      {"tex/./wood.png", false, false},
      {"/etc/passwd", false, false},
      {"tex//wood.png", false, false},
      {"tex/", false, false},
      {"C:/Windows/evil.dll", false, false},
      {"C:evil.png", false, false},
      {"..\\evil.png", false, false},
      {"tex\\wood.png", false, false},
      {"line\nbreak.png", false, false},
  };
  for (const FCase& Case : Cases) {
    EXPECT_EQ(kelvo::cloud::IsConfinedRelativePath(Case.Name), Case.bConfined) << Case.Name;
    EXPECT_EQ(kelvo::cloud::IsPlainFileName(Case.Name), Case.bPlain) << Case.Name;
  }
}

}  // namespace
