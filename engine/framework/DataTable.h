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
  bool LoadAsset(const FJsonObject& Json, const FAssetLoadContext& Context) override;

  const UScriptStruct* GetRowStruct() const noexcept { return RowStruct; }
  std::vector<FName> GetRowNames() const;
  // Rows in file order.
  const std::vector<std::pair<FName, std::unique_ptr<FTableRowBase>>>& GetRows() const noexcept { return Rows; }
  const FTableRowBase* FindRowUnchecked(const FName& RowName) const;

  // The row as T; null when the table's rows are not T or derived from it,
  // when the name is None or when there is no such row.
  template <class T>
  const T* FindRow(const FName& RowName, const FString& ContextString, bool bWarnIfMissing = true) const {
    if (!RowStruct || !RowStruct->IsChildOf(T::StaticStruct())) {
      KELVO_LOG(LogDataTable, Warning, "%s: table %s does not hold rows of the asked structure",
                ContextString.c_str(), GetName().c_str());
      return nullptr;
    }
    if (RowName.IsNone()) return nullptr;
    const FTableRowBase* Row = FindRowUnchecked(RowName);
    if (!Row && bWarnIfMissing)
      KELVO_LOG(LogDataTable, Warning, "%s: no row %s in %s", ContextString.c_str(), RowName.ToString().c_str(),
                GetName().c_str());
    return static_cast<const T*>(Row);
  }

  // For tests and code that builds tables itself.
  void SetRowStruct(const UScriptStruct* Struct) { RowStruct = Struct; }
  void AddRow(const FName& RowName, std::unique_ptr<FTableRowBase> Row);

 private:
  const UScriptStruct* RowStruct = nullptr;
  std::vector<std::pair<FName, std::unique_ptr<FTableRowBase>>> Rows;
  TMap<FName, std::size_t> RowIndex;
};
