#pragma once
// UProceduralMeshComponent: a mesh built at run time from sections of
// vertices and triangles, each section drawn with its own material slot.

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Types.h"
#include "engine/framework/PrimitiveComponent.h"

class UMaterialInterface;

struct FProcMeshTangent {
  FVector TangentX{1, 0, 0};
  bool bFlipTangentY = false;
};

// One vertex with every attribute; sections do not store these (below) but
// assemble one on demand for code that wants a whole vertex.
struct FProcMeshVertex {
  FVector Position;
  FVector Normal{0, 0, 1};
  FProcMeshTangent Tangent;
  FLinearColor Color{1, 1, 1, 1};
  FVector2D UV0, UV1, UV2, UV3;
};

// A section's vertices as one compact array per attribute, in the single
// precision the renderer reads. Positions sets the vertex count; every other
// array is either empty (each vertex takes the default) or holds one entry
// per position.
struct FProcMeshVertexBuffer {
  std::vector<FVector3f> Positions;
  std::vector<FVector3f> Normals;             // default (0, 0, 1)
  std::vector<FVector4f> Tangents;            // xyz, and w -1 for a flipped bitangent; default (1, 0, 0, 1)
  std::vector<FLinearColor> Colors;           // default opaque white
  std::array<std::vector<FVector2f>, 4> UVs;  // default (0, 0)

  std::size_t size() const { return Positions.size(); }
  bool empty() const { return Positions.empty(); }
  // Empties every array that does not hold one entry per position.
  void DropMismatched();

  FProcMeshVertex operator[](std::size_t Index) const;

  // Walks the assembled vertices in order.
  class FIterator {
   public:
    FIterator(const FProcMeshVertexBuffer& InBuffer, std::size_t InIndex) : Buffer(&InBuffer), Index(InIndex) {}
    FProcMeshVertex operator*() const { return (*Buffer)[Index]; }
    FIterator& operator++() {
      ++Index;
      return *this;
    }
    bool operator==(const FIterator& Other) const { return Index == Other.Index; }

   private:
    const FProcMeshVertexBuffer* Buffer;
    std::size_t Index;
  };
  FIterator begin() const { return {*this, 0}; }
  FIterator end() const { return {*this, size()}; }
};

struct FProcMeshSection {
  FProcMeshVertexBuffer ProcVertexBuffer;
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
  // Sections are held shared: components that show one mesh (instances of a
  // model's mesh) hold one copy of its data. A change to one component's
  // section (clearing it, hiding it) copies it first, so the others keep theirs.
  std::shared_ptr<const FProcMeshSection> GetSharedMeshSection(int32 SectionIndex) const;
  // Null clears the section; the box is the section's own.
  void SetSharedMeshSection(int32 SectionIndex, std::shared_ptr<const FProcMeshSection> Section);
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
  // Slot SectionIndex, made (empty) when missing.
  std::shared_ptr<const FProcMeshSection>& Slot(int32 SectionIndex);

  // Never null; a section is never changed in place, so components may share it.
  std::vector<std::shared_ptr<const FProcMeshSection>> Sections;
  FBox LocalBounds;
  std::vector<UMaterialInterface*> Materials;
};
