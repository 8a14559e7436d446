#include "engine/framework/DataTable.h"

KELVO_IMPLEMENT_CLASS(UDataTable, "DataTable", "/Script/Engine")

FStructRegistry& FStructRegistry::Get() {
  static FStructRegistry registry;
  return registry;
}

void FStructRegistry::Register(const UScriptStruct* s) {
  if (s && !Structs.Contains(s->GetFName())) Structs.Add(s->GetFName(), s);
}

bool UDataTable::LoadAsset(const FJsonObject& Json, const FAssetLoadContext& Context) {
  FString StructName;
  if (!Json.TryGetStringField("RowStruct", StructName)) return false;
  const UScriptStruct* Struct = FStructRegistry::Get().Find(FName(StructName));
  if (!Struct) {
    KELVO_LOG(LogDataTable, Warning, "%s: unknown row structure %s", Context.Filename.c_str(), StructName.c_str());
    return false;
  }
  RowStruct = Struct;
  Rows.clear();
  RowIndex.Empty();
  const std::vector<TSharedPtr<FJsonValue>>* RowValues = nullptr;
  if (!Json.TryGetArrayField("Rows", RowValues)) return true;
  for (const TSharedPtr<FJsonValue>& Value : *RowValues) {
    const TSharedPtr<FJsonObject>* RowObject = nullptr;
    FString RowName;
    if (!Value || !Value->TryGetObject(RowObject) || !(*RowObject)->TryGetStringField("Name", RowName) ||
        FName(RowName).IsNone())
      continue;
    std::unique_ptr<FTableRowBase> Row = Struct->MakeRow();
    if (!Struct->ReadRow(*Row, **RowObject)) {
      KELVO_LOG(LogDataTable, Warning, "%s: row %s skipped", Context.Filename.c_str(), RowName.c_str());
      continue;
    }
    AddRow(FName(RowName), std::move(Row));
  }
  return true;
}

void UDataTable::AddRow(const FName& RowName, std::unique_ptr<FTableRowBase> Row) {
  if (const std::size_t* At = RowIndex.Find(RowName)) {
    Rows[*At].second = std::move(Row);
    return;
  }
  RowIndex.Add(RowName, Rows.size());
  Rows.emplace_back(RowName, std::move(Row));
}

std::vector<FName> UDataTable::GetRowNames() const {
  std::vector<FName> Names;
  Names.reserve(Rows.size());
  for (const auto& [Name, Row] : Rows) Names.push_back(Name);
  return Names;
}

const FTableRowBase* UDataTable::FindRowUnchecked(const FName& RowName) const {
  const std::size_t* At = RowIndex.Find(RowName);
  return At ? Rows[*At].second.get() : nullptr;
}
