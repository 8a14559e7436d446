#pragma once
// What a render pass needs of the HDR rows: the id of the row shown now and
// a row with the user's adjustments, from the rows the signed-in user may
// see. The hub implements it.

#include "engine/core/Name.h"
#include "engine/core/String.h"
#include "session/scenes/SceneRows.h"

class UGameInstance;

class IKelvoHdrLookup {
 public:
  virtual ~IKelvoHdrLookup() = default;

  virtual FName GetCurrentHdrRowID() const = 0;
  // The row with the user's adjustments of its Intensity, Height and Rotation.
  virtual bool GetHdrRow(FString InHdrRowID, FHdrRow& OutHdrRow) = 0;
};

// The lookup of the game instance's hub; null without either.
IKelvoHdrLookup* FindHdrLookup(UGameInstance* GameInstance);
