/*
 * Walks the actors of a world and appends each shown static mesh component to the render scene as
 * world-space triangles. AddStaticMeshes filters components and keeps the material list, while
 * GatherComponent applies the transform and copies the usable triangles. The map that shares
 * materials lives for one call, so a second call on the same scene adds them again.
 */
#include "render/pipeline/StaticMeshGather.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/components/StaticMesh.h"
#include "engine/components/StaticMeshComponent.h"
#include "engine/framework/Actor.h"
#include "engine/framework/World.h"
#include "engine/renderer/MaterialResolve.h"

namespace kelvo::render {

namespace {

using kelvo::renderer::FRenderMesh;
using kelvo::renderer::FVec3f;
using kelvo::renderer::IsFinite;

void GatherComponent(const UStaticMeshComponent& C, const UStaticMesh& Mesh, FRenderMesh& M) {
  const FTransform& X = C.GetComponentTransform();
  M.Positions.reserve(Mesh.Vertices.size());
  for (const FVector& V : Mesh.Vertices) {
    const FVector P = X.TransformPosition(V);
    M.Positions.push_back({float(P.X), float(P.Y), float(P.Z)});
  }
  const size_t N = M.Positions.size();
  // Unusable vertices stay in Positions, so the mesh's indices keep their meaning and only the
  // triangles touching them are dropped.
  const auto Usable = [&](int32 I) { return I >= 0 && size_t(I) < N && IsFinite(M.Positions[size_t(I)]); };
  M.Indices.reserve(Mesh.Triangles.size());
  // An incomplete last triangle is ignored: 7 indices give triangles at 0 and 3.
  for (size_t T = 0; T + 2 < Mesh.Triangles.size(); T += 3) {
    const int32 A = Mesh.Triangles[T], B = Mesh.Triangles[T + 1], Cc = Mesh.Triangles[T + 2];
    if (Usable(A) && Usable(B) && Usable(Cc)) M.Indices.insert(M.Indices.end(), {uint32(A), uint32(B), uint32(Cc)});
  }
  // Clamped before the cast, which would wrap 300 to 44 instead of giving 255.
  M.Stencil = C.bRenderCustomDepth ? uint8(std::clamp(C.CustomDepthStencilValue, 0, 255)) : 0;
  M.bCastShadow = C.CastShadow;
}

}  // namespace

void AddStaticMeshes(const UWorld& World, kelvo::renderer::FRenderScene& Scene) {
  std::unordered_map<const UMaterialInterface*, int32> MaterialIndex;
  for (AActor* Actor : World.GetActors()) {
    if (!IsValid(Actor) || Actor->IsHidden()) continue;
    for (UStaticMeshComponent* C : Actor->GetComponents<UStaticMeshComponent>()) {
      if (!IsValid(C) || !C->IsRegistered() || !C->IsVisible()) continue;
      const UStaticMesh* Mesh = C->GetStaticMesh();
      if (!IsValid(Mesh) || Mesh->Vertices.empty() || Mesh->Triangles.size() < 3) continue;
      FRenderMesh M;
      GatherComponent(*C, *Mesh, M);
      // Tested before the material is resolved, so an empty mesh adds no material.
      if (M.Indices.empty()) continue;
      if (const UMaterialInterface* Material = C->GetMaterial(0)) {
        // The list's current size is the new entry's index only because the push follows at once.
        // With 3 materials present, a new one gets 3, and later components using it find that 3
        // again.
        auto [It, bNew] = MaterialIndex.emplace(Material, int32(Scene.Materials.size()));
        if (bNew) Scene.Materials.push_back(kelvo::renderer::ResolveRenderMaterial(*Material));
        M.MaterialIndex = It->second;
      }
      Scene.Meshes.push_back(std::move(M));
    }
  }
}

}  // namespace kelvo::render
