#pragma once
// UMaterialData: a custom material, by material id.

#include "engine/object/Object.h"

class UMaterialData : public UObject {
  KELVO_CLASS(UMaterialData, UObject)
};
