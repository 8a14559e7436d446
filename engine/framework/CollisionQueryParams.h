#pragma once
// Parameters of a trace through the world.

#include <vector>

#include "engine/core/Name.h"
#include "engine/core/Types.h"
#include "engine/object/WeakObjectPtr.h"

class AActor;

enum class ECollisionChannel : uint8 { ECC_WorldStatic, ECC_WorldDynamic, ECC_Pawn, ECC_Visibility, ECC_Camera };

struct FCollisionQueryParams {
  FName TraceTag;
  // Trace the triangles themselves rather than simplified shapes.
  bool bTraceComplex = false;
  // Fill FHitResult::FaceIndex (complex traces only).
  bool bReturnFaceIndex = false;
  std::vector<TWeakObjectPtr<AActor>> IgnoredActors;

  FCollisionQueryParams() = default;
  FCollisionQueryParams(FName InTraceTag, bool bInTraceComplex, const AActor* InIgnoreActor = nullptr);
  void AddIgnoredActor(const AActor* Actor);
  bool IsIgnored(const AActor* Actor) const;
};
