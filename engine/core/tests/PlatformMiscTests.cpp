/*
 * Checks where FPlatformMisc keeps the login id and how it picks the per-user configuration
 * folder. The fixture points both folders at temporary ones through environment variables, and the
 * tests plant or read ids through GConfig. The id belongs in Machine.ini in the per-user folder;
 * one found in the saved folder's settings is copied there.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/ConfigCache.h"
#include "engine/core/PlatformMisc.h"
#include "engine/core/tests/TempDir.h"

namespace {

// A private saved folder and per-user configuration folder for one test.
class PlatformMiscTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("KELVO_SAVED_DIR", Saved.Get().c_str(), 1);
    ::setenv("KELVO_USER_CONFIG_DIR", UserConfig.Get().c_str(), 1);
  }
  void TearDown() override {
    // Runs while the variables are still set and both folders still exist, since the FTempDir
    // members are destroyed only after TearDown.
    GConfig()->Flush(true);
    ::unsetenv("KELVO_SAVED_DIR");
    ::unsetenv("KELVO_USER_CONFIG_DIR");
  }
  // Worked out on each call, so it follows the environment. The folder already ends in a slash.
  FString MachineIni() const { return FPlatformMisc::PerUserConfigDir() + "Machine.ini"; }

  FTempDir Saved;
  FTempDir UserConfig;
};

TEST_F(PlatformMiscTest, LoginIdIsMadeOnceAndKept) {
  const FString First = FPlatformMisc::GetLoginId();
  ASSERT_EQ(First.size(), 32u);
  // Login ids use lower-case digits, whereas FGuid prints upper-case ones.
  EXPECT_EQ(First.find_first_not_of("0123456789abcdef"), FString::npos) << First;
  EXPECT_EQ(FPlatformMisc::GetLoginId(), First);

  // A value that is no id is replaced.
  ASSERT_TRUE(GConfig()->SetString("Platform", "LoginId", "not-an-id", MachineIni()));
  const FString Fresh = FPlatformMisc::GetLoginId();
  EXPECT_EQ(Fresh.size(), 32u);
  EXPECT_NE(Fresh, "not-an-id");
}

TEST_F(PlatformMiscTest, LoginIdIsTheSameAcrossSavedFolders) {
  const FString First = FPlatformMisc::GetLoginId();
  ASSERT_EQ(First.size(), 32u);
  FTempDir OtherSaved;
  ::setenv("KELVO_SAVED_DIR", OtherSaved.Get().c_str(), 1);
  EXPECT_EQ(FPlatformMisc::GetLoginId(), First);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(FPlatformMisc::PerUserConfigDir().rfind(UserConfig.Get(), 0), 0u) << FPlatformMisc::PerUserConfigDir();
}

TEST_F(PlatformMiscTest, AnIdKeptInTheSavedFolderIsTakenOver) {
  const FString Old = "0123456789abcdef0123456789abcdef";
  ASSERT_TRUE(GConfig()->SetString("Platform", "LoginId", Old, GGameUserSettingsIni()));
  EXPECT_EQ(FPlatformMisc::GetLoginId(), Old);
  FString Kept;
  ASSERT_TRUE(GConfig()->GetString("Platform", "LoginId", Kept, MachineIni()));
  EXPECT_EQ(Kept, Old);
}

TEST_F(PlatformMiscTest, PerUserConfigDirFollowsXdgThenHome) {
  ::unsetenv("KELVO_USER_CONFIG_DIR");
  const char* OldXdg = std::getenv("XDG_CONFIG_HOME");
  // Copied because later changes to the environment may invalidate the pointer from getenv. After
  // that, OldXdg only tells whether there was a value to restore.
  const FString SavedXdg = OldXdg ? FString(OldXdg) : FString();
  ::setenv("XDG_CONFIG_HOME", "/xdg/config", 1);
  EXPECT_EQ(FPlatformMisc::PerUserConfigDir(), "/xdg/config/kelvo/");
  ::unsetenv("XDG_CONFIG_HOME");
  // The fallback is built from HOME, so it is checked only where HOME is set and not empty.
  if (const char* Home = std::getenv("HOME"); Home && *Home) {
    EXPECT_NE(FPlatformMisc::PerUserConfigDir().find("/.config/kelvo/"), FString::npos);
  }
  if (OldXdg) ::setenv("XDG_CONFIG_HOME", SavedXdg.c_str(), 1);
}

}  // namespace
