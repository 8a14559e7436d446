/*
 * Measures the world box of an actor's visible vertices, sets the new rotation, measures again and
 * moves the actor by the difference between the two base points. The first measurement has to come
 * before the rotation, which changes the transforms it reads.
 */
#include "model/placement/TurnOnBase.h"

#include "engine/framework/Actor.h"
#include "engine/framework/ProceduralMeshComponent.h"
#include "engine/framework/SceneComponent.h"

namespace kelvo::placement {

std::optional<FBox> WorldVertexBox(const AActor& Actor) {
  std::optional<FBox> Box;
  for (UProceduralMeshComponent* Mesh : Actor.GetComponents<UProceduralMeshComponent>()) {
    if (!Mesh || !Mesh->IsVisible()) continue;
    const FTransform& ToWorld = Mesh->GetComponentTransform();
    for (int32 Index = 0; Index < Mesh->GetNumSections(); ++Index) {
      const FProcMeshSection* Section = Mesh->GetProcMeshSection(Index);
      if (!Section) continue;
      for (const FVector3f& Local : Section->ProcVertexBuffer.Positions) {
        // Each vertex is transformed on its own: the box of a turned local box could be larger
        // than the model and give a false lowest point.
        const FVector Point = ToWorld.TransformPosition(FVector(Local.X, Local.Y, Local.Z));
        if (!Box) {
          Box = FBox(Point, Point);
        } else {
          Box->Min =
              FVector(std::min(Box->Min.X, Point.X), std::min(Box->Min.Y, Point.Y), std::min(Box->Min.Z, Point.Z));
          Box->Max =
              FVector(std::max(Box->Max.X, Point.X), std::max(Box->Max.Y, Point.Y), std::max(Box->Max.Z, Point.Z));
        }
      }
    }
  }
  return Box;
}

void TurnOnBase(AActor& Actor, const FRotator& Rotation) {
  USceneComponent* Root = Actor.GetRootComponent();
  if (!Root) return;
  const std::optional<FBox> Before = WorldVertexBox(Actor);
  Root->SetRelativeRotationExact(Rotation, false, nullptr, ETeleportType::None);
  const std::optional<FBox> After = WorldVertexBox(Actor);
  if (!Before || !After) return;
  // With a centre of (10, 0) and Min.Z 0 before, and (14, 0) and -3 after, the actor moves by (-4,
  // 0, 3).
  const FVector Base(Before->GetCenter().X, Before->GetCenter().Y, Before->Min.Z);
  const FVector Now(After->GetCenter().X, After->GetCenter().Y, After->Min.Z);
  Actor.SetActorLocation(Actor.GetActorLocation() + (Base - Now));
}

}  // namespace kelvo::placement
