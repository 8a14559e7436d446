#pragma once
// What the look-development interface needs of the subject actor: its model
// file and the dynamic material instances of its mesh components. The
// subject actor implements it; the hub hands it out with the subject.

#include <vector>

#include "engine/core/String.h"
#include "engine/core/Types.h"

class AActor;
class UMaterialInterface;

// One material slot of one mesh component of the subject.
struct FSubjectMaterialSlot {
  UMaterialInterface* Material = nullptr;
  // The custom-depth stencil index of the component.
  int32 StencilIndex = 0;
};

class ISubjectMaterials {
 public:
  virtual ~ISubjectMaterials() = default;
  virtual AActor* GetSubjectActor() = 0;
  virtual FString GetSubjectModelFileName() const = 0;
  // Every slot of every mesh component, components in the actor's order, slots in index order.
  virtual std::vector<FSubjectMaterialSlot> GetSubjectMaterialSlots() const = 0;
};
