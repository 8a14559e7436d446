/*
 * Turns asset JSON into typed rows that the table owns. LoadAsset looks up the row structure by
 * name, has it make and fill each row, and stores the result through AddRow. A bad structure or
 * row list fails the load, whereas a bad row is only logged and skipped.
 */
#include "engine/framework/DataTable.h"

KELVO_IMPLEMENT_CLASS(UDataTable, "DataTable", "/Script/Engine")

bool UDataTable::LoadAsset(const FJsonObject& Json, const FAssetLoadContext& Context) {
  FString StructName;
  if (!Json.TryGetStringField("RowStruct", StructName)) {
    KELVO_LOG(LogDataTable, Warning, "%s: no \"RowStruct\"", Context.Filename.c_str());
    return false;
  }
  const UScriptStruct* Struct = FStructRegistry::Get().Find(StructName);
  if (!Struct) {
    KELVO_LOG(LogDataTable, Warning, "%s: unknown row structure %s", Context.Filename.c_str(), StructName.c_str());
    return false;
  }
  // This also empties the table, so loading again does not mix old rows with new ones, and it must
  // come before the first AddRow.
  SetRowStruct(Struct);
  const TSharedPtr<FJsonValue> RowsField = Json.TryGetField("Rows");
  // A table without a row list is valid and simply empty.
  if (!RowsField) return true;
  const std::vector<TSharedPtr<FJsonValue>>* RowValues = nullptr;
  if (!RowsField->TryGetArray(RowValues)) {
    KELVO_LOG(LogDataTable, Warning, "%s: \"Rows\" is not an array", Context.Filename.c_str());
    return false;
  }
  for (const TSharedPtr<FJsonValue>& Value : *RowValues) {
    const TSharedPtr<FJsonObject>* RowObject = nullptr;
    FString RowName;
    // The order of the tests matters: RowObject may be dereferenced only after TryGetObject has
    // succeeded.
    if (!Value || !Value->TryGetObject(RowObject) || !(*RowObject)->TryGetStringField("Name", RowName) ||
        FName(RowName).IsNone()) {
      KELVO_LOG(LogDataTable, Warning, "%s: a row without a name is skipped", Context.Filename.c_str());
      continue;
    }
    std::unique_ptr<FTableRowBase> Row = Struct->MakeRow();
    if (!Struct->ReadRow(*Row, **RowObject)) {
      KELVO_LOG(LogDataTable, Warning, "%s: row %s skipped", Context.Filename.c_str(), RowName.c_str());
      continue;
    }
    AddRow(FName(RowName), std::move(Row));
  }
  return true;
}

void UDataTable::SetRowStruct(const UScriptStruct* Struct) {
  RowStruct = Struct;
  // Rows of the former structure must go, because FindRow checks only RowStruct before it casts a
  // row to the requested type.
  RowMap.Empty();
}

void UDataTable::AddRow(const FName& RowName, std::unique_ptr<FTableRowBase> Row) {
  if (RowName.IsNone() || !Row) return;
  RowMap.Add(RowName, std::move(Row));
}

const FTableRowBase* UDataTable::FindRowUnchecked(const FName& RowName) const {
  const std::unique_ptr<FTableRowBase>* Row = RowMap.Find(RowName);
  // The table keeps ownership; the pointer is good until the row is replaced or the table is
  // emptied or destroyed.
  return Row ? Row->get() : nullptr;
}
