#pragma once
// Gathering the rows of the content packs' tables into one map keyed by row
// id, "<pack id>:<row name>", in pack order and then in each table's order.

#include "engine/core/Map.h"
#include "engine/core/Name.h"
#include "engine/framework/DataTable.h"
#include "session/materials/PluginInfo.h"

namespace kelvo::packs {

// The id of a pack's row.
FName MakeRowId(const FName& PackId, const FName& RowName);

// Refills OutRows from the table that Table selects in each pack. A pack
// without that table, or whose table holds rows of another structure, adds
// nothing; a later row of an equal id replaces an earlier one in its place.
// OutPackIds, when given, receives the id of each pack that added a row.
template <class TRow>
void GatherRows(const TMap<FName, UPluginInfo*>& Packs, UDataTable* UPluginInfo::*Table, TMap<FName, TRow>& OutRows,
                TSet<FName>* OutPackIds = nullptr) {
  OutRows.Empty();
  for (const auto& [PackId, Pack] : Packs) {
    const UDataTable* Source = IsValid(Pack) ? Pack->*Table : nullptr;
    const UScriptStruct* Struct = Source ? Source->GetRowStruct() : nullptr;
    if (!Struct || !Struct->IsChildOf(TRow::StaticStruct())) continue;
    for (const FName& RowName : Source->GetRowNames()) {
      const FTableRowBase* Row = RowName.IsNone() ? nullptr : Source->FindRowUnchecked(RowName);
      if (!Row) continue;
      if (OutPackIds) OutPackIds->Add(PackId);
      OutRows.Add(MakeRowId(PackId, RowName), static_cast<const TRow&>(*Row));
    }
  }
}

}  // namespace kelvo::packs
