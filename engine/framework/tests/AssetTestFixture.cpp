/*
 * Fills test rows from JSON objects and ties those readers, together with the test classes, to the
 * names by which they are registered.
 */
#include "engine/framework/tests/AssetTestFixture.h"

namespace {

bool ReadFruit(FTestFruitRow& Row, const FJsonObject& Json) {
  double Weight = 0;
  // A missing "Weight" leaves the default 0, which still passes the check below.
  if (Json.TryGetNumberField("Weight", Weight)) Row.Weight = static_cast<float>(Weight);
  // A row may refuse itself; the table then goes on without it.
  return Row.Weight >= 0;
}

bool ReadCitrus(FTestCitrusRow& Row, const FJsonObject& Json) {
  double Sourness = 0;
  if (Json.TryGetNumberField("Sourness", Sourness)) Row.Sourness = static_cast<float>(Sourness);
  // Going through the parent's reader also applies its refusal: a citrus row with Weight -1 is
  // rejected whatever its Sourness.
  return ReadFruit(Row, Json);
}

}  // namespace

KELVO_IMPLEMENT_ROW_STRUCT(FTestFruitRow, "TestFruitRow", FTableRowBase, &ReadFruit)
KELVO_IMPLEMENT_ROW_STRUCT(FTestCitrusRow, "TestCitrusRow", FTestFruitRow, &ReadCitrus)
KELVO_IMPLEMENT_CLASS(UTestSubTable, "TestSubTable", "/Script/AssetTests")
KELVO_IMPLEMENT_CLASS(UTestPointLight, "BP_PointLight_C", "/Game/Lights/BP_PointLight")
