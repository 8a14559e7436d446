#pragma once
// What the importers and section materials need of the material rows: the
// material of a row by its full id, and the row id of a material. Both are
// answered from the rows the signed-in user may see; the hub implements it.

#include "engine/core/Name.h"

class UMaterialInterface;
class UObject;

class IKelvoMaterialLookup {
 public:
  virtual ~IKelvoMaterialLookup() = default;

  // Loads the row's material when needed; null without such a row.
  virtual UMaterialInterface* GetMaterial(const FName& FullID) = 0;
  // The first row naming Material (null: the first row naming none), or None.
  virtual FName FindMaterialID(const UMaterialInterface* Material) = 0;
};

// The lookup of the game instance WorldContextObject's world belongs to;
// null without a world, a game instance or its hub.
IKelvoMaterialLookup* FindMaterialLookup(const UObject* WorldContextObject);
