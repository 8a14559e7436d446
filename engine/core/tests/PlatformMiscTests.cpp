#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/ConfigCache.h"
#include "engine/core/PlatformMisc.h"
#include "engine/core/tests/TempDir.h"

namespace {

TEST(PlatformMiscTest, LoginIdIsMadeOnceAndKept) {
  FTempDir Saved;
  ::setenv("KELVO_SAVED_DIR", Saved.Get().c_str(), 1);
  const FString First = FPlatformMisc::GetLoginId();
  ASSERT_EQ(First.size(), 32u);
  EXPECT_EQ(First.find_first_not_of("0123456789abcdef"), FString::npos) << First;
  EXPECT_EQ(FPlatformMisc::GetLoginId(), First);

  // A value that is no id is replaced.
  ASSERT_TRUE(GConfig()->SetString("Platform", "LoginId", "not-an-id", GGameUserSettingsIni()));
  const FString Fresh = FPlatformMisc::GetLoginId();
  EXPECT_EQ(Fresh.size(), 32u);
  EXPECT_NE(Fresh, "not-an-id");
  GConfig()->Flush(true);
  ::unsetenv("KELVO_SAVED_DIR");
}

}  // namespace
