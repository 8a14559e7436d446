#pragma once
// What the asset tests share: two row structures (a child of a parent), a
// table subclass, a class with a content path, and the mounted fixture folders.

#include <gtest/gtest.h>

#include "engine/framework/DataTable.h"
#include "engine/framework/PackageName.h"

struct FTestFruitRow : FTableRowBase {
  KELVO_ROW_STRUCT()
  float Weight = 0;
};

struct FTestCitrusRow : FTestFruitRow {
  KELVO_ROW_STRUCT()
  float Sourness = 0;
};

class UTestSubTable : public UDataTable {
  KELVO_CLASS(UTestSubTable, UDataTable)
};

// Stands in for a content blueprint class.
class UTestPointLight : public UObject {
  KELVO_CLASS(UTestPointLight, UObject)
};

// "/Game/" and "/Other/" over tests/data.
class AssetTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    FPackageName::RegisterMountPoint("/Game/", KELVO_TEST_DATA_DIR "/Game/");
    FPackageName::RegisterMountPoint("/Other/", KELVO_TEST_DATA_DIR "/Other/Content/");
  }
};
