/*
 * Walks the world's actors and folds what their picture depends on into one 64-bit number, so that
 * two moments can be compared without keeping two scenes. The walk goes from an actor to its mesh
 * components, their sections and materials, and then to its lights, while the small helpers above
 * it add the values of one piece. Addresses go in beside values, so a digest is for comparing with
 * another one taken in the same run of the program.
 */
#include "render/viewport/ViewInputs.h"

#include <unordered_set>

#include "engine/framework/Actor.h"
#include "engine/framework/LightComponent.h"
#include "engine/framework/ProceduralMeshComponent.h"
#include "engine/framework/World.h"
#include "engine/components/HDRIBackdrop.h"
#include "engine/renderer/MaterialResolve.h"
#include "engine/components/SceneGather.h"
#include "render/viewport/ViewDigest.h"

namespace kelvo::render {
namespace {

void AddTransform(FViewDigest& D, const FTransform& X) {
  const FVector& L = X.GetLocation();
  const FQuat& R = X.GetRotation();
  const FVector& S = X.GetScale3D();
  D.Add(L.X), D.Add(L.Y), D.Add(L.Z), D.Add(R.X), D.Add(R.Y), D.Add(R.Z), D.Add(R.W);
  D.Add(S.X), D.Add(S.Y), D.Add(S.Z);
}

// Adds the element count and the buffer's address, not the contents, so 3 points cost as much as 3
// million. A write in place that keeps both leaves this part of the digest as it was.
template <class T>
void AddArray(FViewDigest& D, const std::vector<T>& Values) {
  D.Add(Values.size()), D.Add(static_cast<const void*>(Values.data()));
}

void AddSection(FViewDigest& D, const FProcMeshSection& S) {
  const FProcMeshVertexBuffer& V = S.ProcVertexBuffer;
  D.Add(S.bSectionVisible);
  AddArray(D, V.Positions), AddArray(D, V.Normals), AddArray(D, V.Tangents), AddArray(D, V.Colors);
  AddArray(D, V.UVs[0]), AddArray(D, S.ProcIndexBuffer);
  // Points edited in place: the ends stand for the rest, as in the scene's own signature.
  if (!V.Positions.empty()) {
    for (const FVector3f& P : {V.Positions.front(), V.Positions.back()}) D.Add(P.X), D.Add(P.Y), D.Add(P.Z);
  }
}

// The casts are separate tests, not an else chain, so a light that matches several types adds the
// values of each.
void AddLight(FViewDigest& D, const ULightComponentBase& L) {
  D.Add(L.IsRegistered()), D.Add(L.IsVisible()), D.Add(L.bAffectsWorld), D.Add(L.CastShadows);
  D.Add(L.Intensity), D.Add(L.LightColor);
  AddTransform(D, L.GetComponentTransform());
  if (const auto* Local = Cast<ULocalLightComponent>(&L)) D.Add(Local->IntensityUnits), D.Add(Local->AttenuationRadius);
  if (const auto* Point = Cast<UPointLightComponent>(&L)) D.Add(Point->SourceRadius);
  if (const auto* Spot = Cast<USpotLightComponent>(&L)) D.Add(Spot->InnerConeAngle), D.Add(Spot->OuterConeAngle);
  if (const auto* Rect = Cast<URectLightComponent>(&L)) D.Add(Rect->SourceWidth), D.Add(Rect->SourceHeight);
}

}  // namespace

uint64 WorldInputsDigest(const UWorld& World) {
  FViewDigest D;
  std::unordered_set<const UMaterialInterface*> Resolved;
  for (const AActor* Actor : World.GetActors()) {
    D.Add(Actor);
    // The pointer goes in before this skip, so a hidden actor still counts by its address, while
    // the values of its meshes and lights drop out.
    if (!IsValid(Actor) || Actor->IsHidden()) continue;
    if (const auto* Backdrop = Cast<AHDRIBackdrop>(Actor)) D.Add(Backdrop->ToRenderBackdrop());
    for (const UProceduralMeshComponent* C : Actor->GetComponents<UProceduralMeshComponent>()) {
      D.Add(C);
      if (!IsValid(C)) continue;
      D.Add(C->IsRegistered()), D.Add(C->IsVisible()), D.Add(C->bRenderCustomDepth);
      D.Add(C->CustomDepthStencilValue), D.Add(C->CastShadow);
      AddTransform(D, C->GetComponentTransform());
      D.Add(C->GetNumSections());
      for (int32 Index = 0; Index < C->GetNumSections(); ++Index) {
        if (const FProcMeshSection* S = C->GetProcMeshSection(Index)) AddSection(D, *S);
        const UMaterialInterface* M = C->GetMaterial(Index);
        // Added for each section, even when the material's values are already in, so a section
        // that switches to a material used elsewhere still shows.
        D.Add(M);
        // A material's values, once however many sections share it.
        if (M && Resolved.insert(M).second) D.Add(kelvo::renderer::ResolveRenderMaterial(*M));
      }
    }
    for (const ULightComponentBase* L : Actor->GetComponents<ULightComponentBase>()) {
      D.Add(L);
      if (IsValid(L)) AddLight(D, *L);
    }
  }
  return D.Get();
}

}  // namespace kelvo::render
