/*
 * Answers with the hub itself, seen through the lookup interface.
 */
#include "session/materials/KelvoMaterialLookup.h"

#include "session/KelvoSubsystem.h"

IKelvoMaterialLookup* FindMaterialLookup(const UObject* WorldContextObject) {
  return UKelvoSubsystem::Get(WorldContextObject);
}
