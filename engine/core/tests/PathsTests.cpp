/*
 * Checks FPaths, which is mostly string work: joining, splitting, collapsing and relating paths
 * with either kind of slash. Only a few tests look beyond the strings, at the working directory,
 * at files on disk or at the environment. Several functions change a path in place and return a
 * bool, and those that fail must leave the path as it was.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/core/Paths.h"
#include "engine/core/tests/TempDir.h"

TEST(Paths, CombinePutsExactlyOneSlashBetweenParts) {
  EXPECT_EQ(FPaths::Combine("a", "b"), "a/b");
  EXPECT_EQ(FPaths::Combine("a/", "b"), "a/b");
  EXPECT_EQ(FPaths::Combine("a/", "/b"), "a/b");
  EXPECT_EQ(FPaths::Combine("/root/Saved/", "Renders", FString("2024.05.01-10.20.30")),
            "/root/Saved/Renders/2024.05.01-10.20.30");
  // Empty parts add no slash, and a trailing slash on the last part is kept.
  EXPECT_EQ(FPaths::Combine("", "b", "", "c/"), "b/c/");
  EXPECT_EQ(FPaths::Combine("Users", std::string_view("u1"), "Renders"), "Users/u1/Renders");
  EXPECT_EQ(FPaths::Combine("/", "x"), "/x");
}

// One path with the results expected for it. Extension has no leading dot, Folder has no trailing
// slash, and BaseKeepPath is the whole path minus its extension.
struct FPathPartsCase {
  const char* Path;
  const char* Clean;
  const char* Base;
  const char* BaseKeepPath;
  const char* Extension;
  const char* Folder;
};

TEST(Paths, SplitsPathsIntoTheirParts) {
  // Only a dot after the last separator starts an extension, so "dir.v2/file" has none, and
  // "archive.tar.gz" loses just "gz". Backslashes count as separators but are returned unchanged.
  const FPathPartsCase cases[] = {
      {"a/b/c.txt", "c.txt", "c", "a/b/c", "txt", "a/b"},
      {"C:\\Models\\car.GLB", "car.GLB", "car", "C:\\Models\\car", "GLB", "C:\\Models"},
      {"dir.v2/file", "file", "file", "dir.v2/file", "", "dir.v2"},
      {"archive.tar.gz", "archive.tar.gz", "archive.tar", "archive.tar", "gz", ""},
      {"folder/", "", "", "folder/", "", "folder"},
      {"", "", "", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Path);
    EXPECT_EQ(FPaths::GetCleanFilename(c.Path), c.Clean);
    EXPECT_EQ(FPaths::GetBaseFilename(c.Path), c.Base);
    EXPECT_EQ(FPaths::GetBaseFilename(c.Path, false), c.BaseKeepPath);
    EXPECT_EQ(FPaths::GetExtension(c.Path), c.Extension);
    // The dot is added only when there is an extension, so a path without one gives an empty
    // string and not a lone ".".
    EXPECT_EQ(FPaths::GetExtension(c.Path, true), *c.Extension ? FString(".") + c.Extension : FString());
    EXPECT_EQ(FPaths::GetPath(c.Path), c.Folder);
  }
}

TEST(Paths, ChangeExtensionReplacesOnlyAnExistingExtension) {
  EXPECT_EQ(FPaths::ChangeExtension("/m/car.glb", "colorways"), "/m/car.colorways");
  EXPECT_EQ(FPaths::ChangeExtension("/m/car.glb", ".json"), "/m/car.json");
  EXPECT_EQ(FPaths::ChangeExtension("/m/car.glb", ""), "/m/car");
  // The dot belongs to the folder, so there is no extension to replace and the path comes back
  // unchanged.
  EXPECT_EQ(FPaths::ChangeExtension("/m.v2/car", "json"), "/m.v2/car");
}

TEST(Paths, CollapseRelativeDirectories) {
  struct Case {
    const char* In;
    bool Ok;
    const char* Out;
  };
  // Each ".." removes the folder before it and keeps the slash, so "/a/b/.." becomes "/a/". In
  // "a/../../b" the first ".." uses up "a" and the second has nothing left to remove, so the call
  // fails and the text stays as given.
  const Case cases[] = {
      {"/a/b/../c", true, "/a/c"}, {"/a/./b/./", true, "/a/b/"},      {"a\\b\\..\\c.txt", true, "a/c.txt"},
      {"/a/b/..", true, "/a/"},    {"C:/x/../y", true, "C:/y"},       {"../a", false, "../a"},
      {"/..", false, "/.."},       {"a/../../b", false, "a/../../b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.In);
    FString path = c.In;
    EXPECT_EQ(FPaths::CollapseRelativeDirectories(path), c.Ok);
    EXPECT_EQ(path, c.Out);
  }
}

TEST(Paths, ConvertRelativePathToFull) {
  EXPECT_EQ(FPaths::ConvertRelativePathToFull("/base/dir/", "sub\\..\\file.txt"), "/base/dir/file.txt");
  EXPECT_EQ(FPaths::ConvertRelativePathToFull("/base/dir", "../x/./y"), "/base/x/y");
  // An absolute second path ignores the base but is still collapsed.
  EXPECT_EQ(FPaths::ConvertRelativePathToFull("/base", "/abs/../other"), "/other");
  // Climbing past the root stops there, whereas CollapseRelativeDirectories reports failure for
  // "/..".
  EXPECT_EQ(FPaths::ConvertRelativePathToFull("/base", "../../../x"), "/x");
  EXPECT_EQ(FPaths::ConvertRelativePathToFull("/base/dir/", ""), "/base/dir/");

  // With a single argument the base is the working directory, so the expected value has to be
  // worked out at run time.
  const FString cwd = std::filesystem::current_path().generic_string();
  EXPECT_EQ(FPaths::ConvertRelativePathToFull("f.json"), cwd + "/f.json");
}

TEST(Paths, IsRelativeKnowsUnixAndDrivePaths) {
  EXPECT_TRUE(FPaths::IsRelative("a/b"));
  EXPECT_TRUE(FPaths::IsRelative("./a"));
  EXPECT_TRUE(FPaths::IsRelative(""));
  EXPECT_FALSE(FPaths::IsRelative("/a"));
  EXPECT_FALSE(FPaths::IsRelative("\\\\server\\share"));
  EXPECT_FALSE(FPaths::IsRelative("C:/a"));
  EXPECT_FALSE(FPaths::IsRelative("d:\\a"));
}

TEST(Paths, MakePathRelativeTo) {
  struct Case {
    const char* Path;
    const char* To;
    const char* Out;
  };
  // Whatever follows the last slash of To is taken as a file name and ignored, so "/a/d/e.txt"
  // gives the same result as "/a/d/". From "/a/b/" to "/x/y.txt" nothing but the root is shared,
  // so two steps up lead to "../../x/y.txt".
  const Case cases[] = {
      {"/a/b/c.txt", "/a/d/", "../b/c.txt"},  {"/a/b/c.txt", "/a/d/e.txt", "../b/c.txt"},
      {"/a/b/c.txt", "/a/", "b/c.txt"},       {"/a/b/", "/a/b/x/y/", "../../"},
      {"/x/y.txt", "/a/b/", "../../x/y.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Path + std::string(" to ") + c.To);
    FString path = c.Path;
    EXPECT_TRUE(FPaths::MakePathRelativeTo(path, c.To));
    EXPECT_EQ(path, c.Out);
  }
  FString other = "D:/x.txt";
  // No relative path leads from one drive to another.
  EXPECT_FALSE(FPaths::MakePathRelativeTo(other, "C:/a/"));
  EXPECT_EQ(other, "D:/x.txt");
}

TEST(Paths, NormalizeFilenameTurnsBackslashesIntoSlashes) {
  FString path = "C:\\Users\\me\\car.glb";
  FPaths::NormalizeFilename(path);
  EXPECT_EQ(path, "C:/Users/me/car.glb");
}

TEST(Paths, ExistenceTellsFilesFromFolders) {
  FTempDir dir;
  ASSERT_FALSE(dir.Get().empty());
  const FString file = dir / "f.txt";
  // Mode "w" creates an empty file, which is enough for an existence check.
  std::FILE* f = std::fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);

  EXPECT_TRUE(FPaths::FileExists(file));
  EXPECT_FALSE(FPaths::DirectoryExists(file));
  EXPECT_TRUE(FPaths::DirectoryExists(dir.Get()));
  EXPECT_FALSE(FPaths::FileExists(dir.Get()));
  EXPECT_FALSE(FPaths::FileExists(dir / "missing"));
  EXPECT_FALSE(FPaths::FileExists(""));
}

TEST(Paths, ProjectFoldersFollowTheProjectDirAndTheSavedOverride) {
  // Given without a trailing slash, which ProjectDir adds so that callers can append names
  // directly.
  FPaths::SetProjectDir("/srv/kelvo");
  EXPECT_EQ(FPaths::ProjectDir(), "/srv/kelvo/");
  EXPECT_EQ(FPaths::ProjectContentDir(), "/srv/kelvo/Content/");

  ::unsetenv("KELVO_SAVED_DIR");
  // ProjectSavedDir is called before and after the variable is set and must follow it, so its
  // result cannot be cached from the first call.
  EXPECT_EQ(FPaths::ProjectSavedDir(), "/srv/kelvo/Saved/");
  ::setenv("KELVO_SAVED_DIR", "/var/tmp/kelvo-saved", 1);
  EXPECT_EQ(FPaths::ProjectSavedDir(), "/var/tmp/kelvo-saved/");
  ::unsetenv("KELVO_SAVED_DIR");
}
