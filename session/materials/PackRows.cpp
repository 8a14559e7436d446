/*
 * Joins the two names with a colon: "SceneHDR" and "Studio" give "SceneHDR:Studio".
 */
#include "session/materials/PackRows.h"

namespace kelvo::packs {

FName MakeRowId(const FName& PackId, const FName& RowName) {
  return FName(kelvo::str::Printf("%s:%s", PackId.ToString().c_str(), RowName.ToString().c_str()));
}

}  // namespace kelvo::packs
