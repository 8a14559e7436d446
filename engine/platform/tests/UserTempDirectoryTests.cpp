/*
 * Checks that FUserTempDirectory::Resolve makes, reuses or avoids the folder named after the user,
 * each time in a fresh parent folder. Names are occupied beforehand by links, files and folders
 * with the wrong mode or owner, and the result must then be a new private folder beside them. The
 * last test covers the choice of the parent and the folder that FPlatformProcess hands out.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "engine/core/FileHelper.h"
#include "engine/core/Paths.h"
#include "engine/core/testing/ScopedEnv.h"
#include "engine/core/tests/TempDir.h"
#include "engine/platform/PlatformProcess.h"
#include "engine/platform/UserTempDirectory.h"

using kelvo::test::FScopedEnv;

namespace {

// Uses the effective user id, as Resolve does, and has no final slash, which Resolve adds to its
// result.
FString ExpectedName(const FTempDir& parent) { return parent / ("kelvo-" + kelvo::str::FromInt(::geteuid())); }

void ExpectPrivate(const FString& path) {
  struct stat st {};
  // lstat looks at the entry itself, so a symbolic link to a private folder fails the next check.
  ASSERT_EQ(::lstat(path.c_str(), &st), 0) << path;
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(st.st_uid, ::geteuid());
}

}  // namespace

TEST(UserTempDirectory, MakesAPrivateFolderAndReusesIt) {
  FTempDir parent;
  const FString made = FUserTempDirectory::Resolve(parent.Get());
  EXPECT_EQ(made, ExpectedName(parent) + "/");
  ExpectPrivate(ExpectedName(parent));
  // Now mkdir fails with EEXIST, and the folder is accepted because it passes IsPrivateFolder.
  EXPECT_EQ(FUserTempDirectory::Resolve(parent.Get()), made);

  // A umask that takes the owner's bits does not leave an unusable folder.
  FTempDir other;
  // Under this umask mkdir's 0700 becomes 0000; the chmod in Resolve, which the umask does not
  // affect, restores it. The umask belongs to the whole process, so it is put back before anything
  // else is made.
  const mode_t old = ::umask(0777);
  const FString strict = FUserTempDirectory::Resolve(other.Get());
  ::umask(old);
  ExpectPrivate(strict);
}

TEST(UserTempDirectory, ANameTakenByAnythingButOurPrivateFolderIsLeftAlone) {
  struct FCase {
    const char* What;
    std::function<void(const FString& name, const FString& elsewhere)> Plant;
  };
  const FCase cases[] = {
      {"symbolic link to a folder of ours",
       [](const FString& name, const FString& elsewhere) {
         ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
         ASSERT_EQ(::symlink(elsewhere.c_str(), name.c_str()), 0);
       }},
      {"dangling symbolic link",
       [](const FString& name, const FString& elsewhere) { ASSERT_EQ(::symlink(elsewhere.c_str(), name.c_str()), 0); }},
      {"folder others may enter",
       [](const FString& name, const FString&) {
         ASSERT_EQ(::mkdir(name.c_str(), 0700), 0);
         // The umask would cut down a mode given to mkdir, so the open mode is set separately.
         ASSERT_EQ(::chmod(name.c_str(), 0777), 0);
       }},
      {"plain file",
       [](const FString& name, const FString&) { ASSERT_TRUE(FFileHelper::SaveStringToFile("x", name)); }},
  };
  for (const FCase& c : cases) {
    SCOPED_TRACE(c.What);
    FTempDir parent;
    const FString name = ExpectedName(parent);
    const FString elsewhere = parent / "elsewhere";
    c.Plant(name, elsewhere);
    struct stat before {};
    ASSERT_EQ(::lstat(name.c_str(), &before), 0);

    const FString made = FUserTempDirectory::Resolve(parent.Get());
    ASSERT_FALSE(made.empty());
    EXPECT_TRUE(made.starts_with(name + "-")) << made;
    // The final slash is removed because lstat would follow a link if the name ended in one.
    ExpectPrivate(made.substr(0, made.size() - 1));
    // What was planted is untouched, and nothing was made where a link pointed.
    struct stat after {};
    ASSERT_EQ(::lstat(name.c_str(), &after), 0);
    // The same mode and inode show that the entry was neither altered nor removed and made again.
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_ino, before.st_ino);
    // For the dangling link there should be no such folder, and then there is nothing to look
    // into.
    if (FPaths::DirectoryExists(elsewhere)) {
      EXPECT_TRUE(std::filesystem::is_empty(elsewhere.c_str()));
    }
    EXPECT_FALSE(FUserTempDirectory::IsPrivateFolder(name));
  }
}

TEST(UserTempDirectory, AFolderOfAnotherUserIsNotUsed) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a folder away needs root";
  FTempDir parent;
  const FString name = ExpectedName(parent);
  // Mode 0700 is right on purpose: the owner, 4242 instead of root, is all that makes this folder
  // unacceptable.
  ASSERT_EQ(::mkdir(name.c_str(), 0700), 0);
  ASSERT_EQ(::chown(name.c_str(), 4242, 4242), 0);
  const FString made = FUserTempDirectory::Resolve(parent.Get());
  EXPECT_TRUE(made.starts_with(name + "-")) << made;
  EXPECT_FALSE(FUserTempDirectory::IsPrivateFolder(name));
}

TEST(UserTempDirectory, ParentComesFromAnAbsoluteTmpdir) {
  {
    const FScopedEnv tmp("TMPDIR", "/var/tmp/");
    EXPECT_EQ(FUserTempDirectory::DefaultParent(), "/var/tmp");
  }
  {
    const FScopedEnv tmp("TMPDIR", "relative");
    EXPECT_EQ(FUserTempDirectory::DefaultParent(), "/tmp");
  }
  const FString& dir = FPlatformProcess::UserTempDir();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.back(), '/');
  EXPECT_TRUE(FUserTempDirectory::IsPrivateFolder(dir));
  // Both calls return the same object, not merely equal text.
  EXPECT_EQ(&FPlatformProcess::UserTempDir(), &dir);
}
