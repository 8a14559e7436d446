#pragma once
// UDataTable: rows of one row structure, in file order, by row name.
// Asset JSON: {"Class": "DataTable", "RowStruct": "<name>", "Rows": [{"Name": "<row>", ...}, ...]}

#include <memory>
#include <vector>

#include "engine/core/Log.h"
#include "engine/framework/JsonAsset.h"
#include "engine/framework/ScriptStruct.h"
#include "engine/object/Object.h"

class UDataTable : public UObject, public IJsonAsset {
  KELVO_CLASS(UDataTable, UObject)

 public:
  using FRowMap = TMap<FName, std::unique_ptr<FTableRowBase>>;

  bool LoadAsset(const FJsonObject& Json, const FAssetLoadContext& Context) override;

  const UScriptStruct* GetRowStruct() const noexcept { return RowStruct; }
  // In file order.
  std::vector<FName> GetRowNames() const { return RowMap.GetKeys(); }
  const FRowMap& GetRowMap() const noexcept { return RowMap; }
  const FTableRowBase* FindRowUnchecked(const FName& RowName) const;

  // The row as T; null when the table's rows are not T or derived from it,
  // when the name is None or when there is no such row.
  template <class T>
  const T* FindRow(const FName& RowName, const FString& ContextString, bool bWarnIfMissing = true) const {
    if (!RowStruct || !RowStruct->IsChildOf(T::StaticStruct())) {
      KELVO_LOG(LogDataTable, Warning, "FindRow: '%s' asked table '%s' for rows of '%s', it holds '%s'",
                ContextString.c_str(), GetName().c_str(), T::StaticStruct()->GetName().c_str(),
                RowStruct ? RowStruct->GetName().c_str() : "nothing");
      return nullptr;
    }
    const FTableRowBase* Row = RowName.IsNone() ? nullptr : FindRowUnchecked(RowName);
    if (!Row && bWarnIfMissing)
      KELVO_LOG(LogDataTable, Warning, "FindRow: '%s' asked for row '%s', which table '%s' does not have",
                ContextString.c_str(), RowName.ToString().c_str(), GetName().c_str());
    return static_cast<const T*>(Row);
  }

  // For code that builds tables itself. A row of an equal name is replaced in place.
  void SetRowStruct(const UScriptStruct* Struct);
  void AddRow(const FName& RowName, std::unique_ptr<FTableRowBase> Row);

 private:
  const UScriptStruct* RowStruct = nullptr;
  FRowMap RowMap;
};
