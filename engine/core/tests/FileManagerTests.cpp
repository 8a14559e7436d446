/*
 * Drives IFileManager on real files and folders inside temporary folders. FFileHelper supplies and
 * reads back file contents, while FPaths reports what exists after each operation. The steps
 * within a test build on one another, so their order matters. The last test stands apart: it calls
 * the wildcard matcher directly on strings and touches no files.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "engine/core/FileHelper.h"
#include "engine/core/FileManager.h"
#include "engine/core/Paths.h"
#include "engine/core/tests/TempDir.h"

namespace {

// A failed ASSERT_TRUE leaves only this helper, not the calling test. Saving also makes missing
// parent folders, so "sub/deeper/z.txt" needs no setup.
void Touch(const FString& path, const FString& text = "x") { ASSERT_TRUE(FFileHelper::SaveStringToFile(text, path)); }

}  // namespace

TEST(FileManager, MakesAndDeletesFolders) {
  FTempDir dir;
  IFileManager& fm = IFileManager::Get();
  EXPECT_FALSE(fm.MakeDirectory(dir / "a/b/c"));  // parents missing
  EXPECT_TRUE(fm.MakeDirectory(dir / "a/b/c", true));
  EXPECT_TRUE(fm.MakeDirectory(dir / "a/b/c", true));  // already there
  Touch(dir / "a/b/c/f.txt");

  EXPECT_FALSE(fm.DeleteDirectory(dir / "a"));  // not empty
  // The third argument allows a folder to be deleted along with its contents; the call above was
  // refused without it.
  EXPECT_TRUE(fm.DeleteDirectory(dir / "a", false, true));
  EXPECT_FALSE(FPaths::DirectoryExists(dir / "a"));
  // A folder that is already gone counts as deleted, unless the second argument demands that it
  // exist.
  EXPECT_TRUE(fm.DeleteDirectory(dir / "a"));
  EXPECT_FALSE(fm.DeleteDirectory(dir / "a", true));
}

TEST(FileManager, DeleteHonoursItsFlags) {
  FTempDir dir;
  IFileManager& fm = IFileManager::Get();
  EXPECT_TRUE(fm.Delete(dir / "missing"));
  EXPECT_FALSE(fm.Delete(dir / "missing", /*bRequireExists=*/true, false, /*bQuiet=*/true));

  Touch(dir / "ro.txt");
  // On POSIX, unlinking a file depends on the permissions of its folder, not its own. The refusal
  // below therefore has to come from Delete looking at the mode, and bEvenReadOnly turns that
  // check off.
  ASSERT_EQ(::chmod((dir / "ro.txt").c_str(), 0444), 0);
  EXPECT_FALSE(fm.Delete(dir / "ro.txt", false, false, true));
  EXPECT_TRUE(FPaths::FileExists(dir / "ro.txt"));
  EXPECT_TRUE(fm.Delete(dir / "ro.txt", false, /*bEvenReadOnly=*/true));
  EXPECT_FALSE(FPaths::FileExists(dir / "ro.txt"));

  EXPECT_FALSE(fm.Delete(dir.Get(), false, false, true));  // folders are not files
}

TEST(FileManager, MoveRenamesAndRespectsReplace) {
  FTempDir dir;
  IFileManager& fm = IFileManager::Get();
  Touch(dir / "a.txt", "A");
  Touch(dir / "b.txt", "B");
  // The destination comes first. This refused move must leave both files in place, as the next
  // line still needs a.txt.
  EXPECT_FALSE(fm.Move(dir / "b.txt", dir / "a.txt", /*bReplace=*/false));
  // The folder "sub" does not exist yet, so Move has to make it.
  EXPECT_TRUE(fm.Move(dir / "sub/c.txt", dir / "a.txt"));
  EXPECT_FALSE(FPaths::FileExists(dir / "a.txt"));
  FString text;
  ASSERT_TRUE(FFileHelper::LoadFileToString(text, dir / "sub/c.txt"));
  EXPECT_EQ(text, "A");
  EXPECT_FALSE(fm.Move(dir / "d.txt", dir / "missing.txt"));
}

TEST(FileManager, FileSizeAndTimeStamp) {
  FTempDir dir;
  IFileManager& fm = IFileManager::Get();
  Touch(dir / "five", "12345");
  EXPECT_EQ(fm.FileSize(dir / "five"), 5);
  EXPECT_EQ(fm.FileSize(dir / "missing"), -1);
  EXPECT_EQ(fm.FileSize(dir.Get()), -1);

  const FDateTime stamp = fm.GetTimeStamp(dir / "five");
  const FTimespan age = FDateTime::UtcNow() - stamp;
  // The margin leaves room for clock differences, yet a stamp given in a local time several hours
  // from UTC would still fail.
  EXPECT_LT(std::abs(age.GetTotalHours()), 1.0);
  EXPECT_EQ(fm.GetTimeStamp(dir / "missing"), FDateTime::MinValue());
}

TEST(FileManager, FindFilesListsFileNamesSortedAndFiltered) {
  FTempDir dir;
  IFileManager& fm = IFileManager::Get();
  Touch(dir / "b.PNG");
  Touch(dir / "a.png");
  Touch(dir / "c.jpg");
  // A folder whose name fits the filter, which must not appear among the files.
  ASSERT_TRUE(fm.MakeDirectory(dir / "folder.png"));

  // The old entry shows that each search clears the list first. The filter ignores case and takes
  // the extension with or without its dot.
  std::vector<FString> found{"stale"};
  fm.FindFiles(found, dir.Get(), "png");
  EXPECT_EQ(found, (std::vector<FString>{"a.png", "b.PNG"}));
  fm.FindFiles(found, dir.Get(), ".jpg");
  EXPECT_EQ(found, (std::vector<FString>{"c.jpg"}));
  fm.FindFiles(found, dir.Get());
  EXPECT_EQ(found, (std::vector<FString>{"a.png", "b.PNG", "c.jpg"}));
  fm.FindFiles(found, dir / "missing");
  EXPECT_TRUE(found.empty());
}

TEST(FileManager, FindFilesRecursiveMatchesWildcardsBelowTheFolder) {
  FTempDir dir;
  IFileManager& fm = IFileManager::Get();
  Touch(dir / "x.json");
  Touch(dir / "sub/y.JSON");
  Touch(dir / "sub/deeper/z.txt");

  std::vector<FString> found;
  fm.FindFilesRecursive(found, dir.Get(), "*.json", true, false);
  // Results carry the folder path and are sorted by the whole path, so "sub/y.JSON" comes before
  // "x.json".
  EXPECT_EQ(found, (std::vector<FString>{dir / "sub/y.JSON", dir / "x.json"}));

  fm.FindFilesRecursive(found, dir.Get(), "*", false, true);
  EXPECT_EQ(found, (std::vector<FString>{dir / "sub", dir / "sub/deeper"}));

  // The pattern is matched against the file name alone. With bClearOut false the two folders found
  // above stay, and z.txt makes three.
  fm.FindFilesRecursive(found, dir.Get(), "?.txt", true, false, /*bClearOut=*/false);
  EXPECT_EQ(found.size(), 3u);
}

TEST(FileManager, WildcardMatching) {
  using kelvo::str::MatchesWildcard;
  EXPECT_TRUE(MatchesWildcard("Car.GLB", "*.glb"));
  EXPECT_TRUE(MatchesWildcard("abc", "a?c"));
  EXPECT_TRUE(MatchesWildcard("", "*"));
  EXPECT_TRUE(MatchesWildcard("a.b.c", "*.*.c"));
  EXPECT_FALSE(MatchesWildcard("abc", "a?"));
  EXPECT_FALSE(MatchesWildcard("car.glbx", "*.glb"));
  // A matcher that tries every split for every star would need an astronomical number of steps
  // here, so this line also guards against exponential running time.
  EXPECT_FALSE(MatchesWildcard(std::string(200, 'a'), std::string(50, '*') + "b"));
}
