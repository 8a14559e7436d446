#pragma once
// UProceduralMeshComponent: a mesh built at run time from sections of
// vertices and triangles, each section drawn with its own material slot.

#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Types.h"
#include "engine/framework/PrimitiveComponent.h"

class UMaterialInterface;

struct FProcMeshTangent {
  FVector TangentX{1, 0, 0};
  bool bFlipTangentY = false;
};

struct FProcMeshVertex {
  FVector Position;
  FVector Normal{0, 0, 1};
  FProcMeshTangent Tangent;
  FLinearColor Color{1, 1, 1, 1};
  FVector2D UV0, UV1, UV2, UV3;
};

struct FProcMeshSection {
  std::vector<FProcMeshVertex> ProcVertexBuffer;
  std::vector<uint32> ProcIndexBuffer;
  FBox SectionLocalBox;
  bool bEnableCollision = false;
  bool bSectionVisible = true;

  void Reset() { *this = FProcMeshSection(); }
};

class UProceduralMeshComponent : public UPrimitiveComponent {
  KELVO_CLASS(UProceduralMeshComponent, UPrimitiveComponent)

 public:
  // Replaces section `SectionIndex`. Per-vertex arrays are used when they have
  // one entry per vertex and ignored otherwise. False, with the section left
  // empty, when the triangle list is not whole triangles or names a vertex
  // that does not exist.
  bool CreateMeshSection_LinearColor(int32 SectionIndex, const std::vector<FVector>& Vertices,
                                     const std::vector<int32>& Triangles, const std::vector<FVector>& Normals,
                                     const std::vector<FVector2D>& UV0, const std::vector<FVector2D>& UV1,
                                     const std::vector<FVector2D>& UV2, const std::vector<FVector2D>& UV3,
                                     const std::vector<FLinearColor>& VertexColors,
                                     const std::vector<FProcMeshTangent>& Tangents, bool bCreateCollision);
  // Takes a section built elsewhere (its box is recomputed).
  void SetProcMeshSection(int32 SectionIndex, FProcMeshSection Section);
  void ClearMeshSection(int32 SectionIndex);
  void ClearAllMeshSections();
  void SetMeshSectionVisible(int32 SectionIndex, bool bNewVisibility);
  bool IsMeshSectionVisible(int32 SectionIndex) const;
  int32 GetNumSections() const { return static_cast<int32>(Sections.size()); }
  const FProcMeshSection* GetProcMeshSection(int32 SectionIndex) const;

  // Material slots, one per section index.
  void SetMaterial(int32 ElementIndex, UMaterialInterface* Material);
  UMaterialInterface* GetMaterial(int32 ElementIndex) const;
  int32 GetNumMaterials() const { return static_cast<int32>(Materials.size()); }

  FBoxSphereBounds CalcBounds(const FTransform& LocalToWorld) const override;

  // Complex traces hit the triangles of sections with collision on.
  bool LineTraceComponent(FHitResult& OutHit, const FVector& Start, const FVector& End,
                          const FCollisionQueryParams& Params) const override;
  UMaterialInterface* GetMaterialFromCollisionFaceIndex(int32 FaceIndex, int32& SectionIndex) const override;

 private:
  // The union of the section boxes, kept as sections are added so that filling
  // many sections stays linear; rebuilt only when a section is replaced.
  void SectionChanged(const FBox& OldBox, const FBox& NewBox);

  std::vector<FProcMeshSection> Sections;
  FBox LocalBounds;
  std::vector<UMaterialInterface*> Materials;
};
