/*
 * Checks that registering the content maps the /Game/ package root to the JSON files in the
 * content folder on disk.
 */
#include <gtest/gtest.h>

#include "content/KelvoContent.h"
#include "engine/framework/PackageName.h"

namespace {

TEST(ContentTest, GameFolderIsMounted) {
  kelvo::content::RegisterContent();
  FString File;
  ASSERT_TRUE(FPackageName::TryConvertLongPackageNameToFilename("/Game/Lights/LightTypeTable", File));
  EXPECT_TRUE(File.ends_with("content/Game/Lights/LightTypeTable.json")) << File;
}

}  // namespace
