/*
 * Checks data tables from both sources: rows read from asset files and rows added by code. The
 * file tests load small tables by package path and cover row order, type-checked lookup and the
 * warnings a failed lookup logs. The last test builds a table by hand and covers copying rows,
 * replacing a repeated name and the relations between row structures.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/framework/AssetLoading.h"
#include "engine/framework/tests/AssetTestFixture.h"

namespace {

// Flattens the names to strings in table order, so that one comparison checks both the names and
// their order.
std::vector<FString> RowNamesOf(const UDataTable& Table) {
  std::vector<FString> Names;
  for (const FName& Name : Table.GetRowNames()) Names.push_back(Name.ToString());
  return Names;
}

TEST_F(AssetTest, TableRowsKeepFileOrder) {
  const UDataTable* Fruit = LoadObject<UDataTable>("/Game/Tables/Fruit");
  // Fatal, because everything after it dereferences the table.
  ASSERT_NE(Fruit, nullptr);
  EXPECT_EQ(Fruit->GetPathName(), "/Game/Tables/Fruit.Fruit");
  EXPECT_EQ(Fruit->GetRowStruct(), FTestFruitRow::StaticStruct()) << "named by the file before any code asked for it";
  // Skipped: a row without a name, one that is not an object, one its reader
  // refuses; a repeated name replaces the first row in its place.
  EXPECT_EQ(RowNamesOf(*Fruit), (std::vector<FString>{"Pear", "Apple"}));
  const UDataTable::FRowMap& Rows = Fruit->GetRowMap();
  ASSERT_EQ(Rows.Num(), 2u);
  EXPECT_FLOAT_EQ(static_cast<const FTestFruitRow&>(*Rows.begin()->second).Weight, 3.0f);
  EXPECT_EQ(LoadObject<UDataTable>("/Game/Tables/Fruit.Fruit"), Fruit) << "a loaded asset is found, not loaded again";
}

TEST_F(AssetTest, FindRowAnswersOnlyForTheTablesStructureOrItsParents) {
  const UDataTable* Fruit = LoadObject<UDataTable>("/Game/Tables/Fruit");
  const UDataTable* Citrus = LoadObject<UDataTable>("/Game/Tables/Citrus");
  // Never given a row structure, so a lookup has no type to match.
  UDataTable* Empty = NewObject<UDataTable>();
  ASSERT_NE(Fruit, nullptr);
  ASSERT_NE(Citrus, nullptr);

  // Find returns an untyped pointer so that lookups of different row types fit in one list.
  struct Case {
    const char* What;
    std::function<const void*()> Find;
    bool bFound;
  };
  // The type rule runs upwards: a citrus row can be read as a fruit row, but asking for a citrus
  // row in the fruit table gives null even though Apple exists.
  const Case Cases[] = {
      {"the table's structure", [&] { return Fruit->FindRow<FTestFruitRow>("Pear", "t"); }, true},
      {"names ignore case", [&] { return Fruit->FindRow<FTestFruitRow>("pEAR", "t"); }, true},
      {"the base of every row", [&] { return Fruit->FindRow<FTableRowBase>("Apple", "t"); }, true},
      {"a parent of the table's structure", [&] { return Citrus->FindRow<FTestFruitRow>("Lime", "t"); }, true},
      {"a child of the table's structure", [&] { return Fruit->FindRow<FTestCitrusRow>("Apple", "t"); }, false},
      {"None", [&] { return Fruit->FindRow<FTestFruitRow>(NAME_None, "t"); }, false},
      {"an absent row", [&] { return Fruit->FindRow<FTestFruitRow>("Plum", "t"); }, false},
      {"a refused row", [&] { return Fruit->FindRow<FTestFruitRow>("Rotten", "t"); }, false},
      {"a table without structure", [&] { return Empty->FindRow<FTestFruitRow>("Pear", "t"); }, false},
  };
  for (const Case& C : Cases) EXPECT_EQ(C.Find() != nullptr, C.bFound) << C.What;

  const FTestFruitRow* Lime = Citrus->FindRow<FTestFruitRow>("Lime", "t");
  ASSERT_NE(Lime, nullptr);
  EXPECT_FLOAT_EQ(Lime->Weight, 0.5f) << "the child's reader reads the parent's fields too";
  // Found as the parent type, the row is still a complete child object.
  EXPECT_FLOAT_EQ(static_cast<const FTestCitrusRow*>(Lime)->Sourness, 8.0f);
}

TEST_F(AssetTest, FindRowWarnsWithTheCallersContext) {
  const UDataTable* Fruit = LoadObject<UDataTable>("/Game/Tables/Fruit");
  ASSERT_NE(Fruit, nullptr);
  {
    // A fresh capture in each block keeps the lines of one lookup from satisfying the checks of
    // the next.
    const FScopedLogCapture Log;
    EXPECT_EQ(Fruit->FindRow<FTestCitrusRow>("Pear", "SpawnLight"), nullptr);
    EXPECT_TRUE(Log.Contains("'SpawnLight'"));
    // Pear exists, so this warning is about the type and names the structure asked for.
    EXPECT_TRUE(Log.Contains("TestCitrusRow"));
  }
  {
    const FScopedLogCapture Log;
    EXPECT_EQ(Fruit->FindRow<FTestFruitRow>("Plum", "GetMaterial"), nullptr);
    EXPECT_TRUE(Log.Contains("'GetMaterial'"));
    // Here the type fits and the row is absent, so the warning names the row.
    EXPECT_TRUE(Log.Contains("'Plum'"));
  }
  {
    const FScopedLogCapture Log;
    // The same absent row as above; the flag alone silences the warning.
    EXPECT_EQ(Fruit->FindRow<FTestFruitRow>("Plum", "Quiet", /*bWarnIfMissing=*/false), nullptr);
    EXPECT_TRUE(Log.GetLines().empty());
  }
}

// A plain TEST without the fixture: every table and row here is made in code and no file is
// loaded.
TEST(AssetDataTable, RowsCopyAsTheirOwnStructureAndCodeBuiltTablesReplaceInPlace) {
  auto Lime = std::make_unique<FTestCitrusRow>();
  Lime->Weight = 1;
  Lime->Sourness = 9;
  const std::unique_ptr<FTableRowBase> Copy = FTestCitrusRow::StaticStruct()->CopyRow(*Lime);
  // Changing the original after the copy shows that the copy has its own storage: it still reads
  // 9.
  Lime->Sourness = 0;
  ASSERT_NE(dynamic_cast<const FTestCitrusRow*>(Copy.get()), nullptr);
  EXPECT_FLOAT_EQ(static_cast<const FTestCitrusRow&>(*Copy).Sourness, 9.0f);

  UDataTable* Table = NewObject<UDataTable>();
  Table->SetRowStruct(FTestCitrusRow::StaticStruct());
  Table->AddRow("Lime", std::move(Lime));
  Table->AddRow("Lemon", std::make_unique<FTestCitrusRow>());
  // Differs from the first name in case alone, so it replaces that row in its slot: the Sourness
  // of 0 added first becomes 9, and the order stays Lime, Lemon.
  Table->AddRow("lime", FTestCitrusRow::StaticStruct()->CopyRow(*Copy));
  // A row named None leaves no entry, so the list below has two names.
  Table->AddRow(NAME_None, std::make_unique<FTestCitrusRow>());
  EXPECT_EQ(RowNamesOf(*Table), (std::vector<FString>{"Lime", "Lemon"}));
  ASSERT_NE(Table->FindRow<FTestCitrusRow>("Lime", "t"), nullptr);
  EXPECT_FLOAT_EQ(Table->FindRow<FTestCitrusRow>("Lime", "t")->Sourness, 9.0f);

  EXPECT_TRUE(FTestCitrusRow::StaticStruct()->IsChildOf(FTableRowBase::StaticStruct()));
  EXPECT_FALSE(FTestFruitRow::StaticStruct()->IsChildOf(FTestCitrusRow::StaticStruct()));
  EXPECT_EQ(FStructRegistry::Get().Find("/Script/AnyPackage.TestCitrusRow"), FTestCitrusRow::StaticStruct());
  EXPECT_EQ(FStructRegistry::Get().Find(""), nullptr);
}

}  // namespace
