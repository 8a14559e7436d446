#pragma once
// UKelvoProceduralMeshComponent: the mesh component of every imported mesh,
// one section per primitive. It draws into custom depth so the look-dev
// interface can outline it; StencilIndexToUse numbers the imported meshes
// 1, 2, 3 … in import order. Camera fitting walks its vertices.

#include <vector>

#include "engine/core/Math.h"
#include "engine/framework/ProceduralMeshComponent.h"
#include "session/camera/CameraFitPointSource.h"

class UKelvoProceduralMeshComponent : public UProceduralMeshComponent, public ICameraFitPointSource {
  KELVO_CLASS(UKelvoProceduralMeshComponent, UProceduralMeshComponent)

 public:
  UKelvoProceduralMeshComponent();
  static void RegisterFunctions(UClass& Class);

  // Fills section SectionIndex (earlier missing sections are made empty).
  // Per-vertex arrays are used only with one entry per vertex; indices are
  // clamped to the last vertex and degenerate or negative triangles dropped.
  // Collision is on. Bounds are left to the import's finishing pass.
  void CreateMeshSection(int32 SectionIndex, const std::vector<FVector>& Vertices, const std::vector<int32>& Triangles,
                         const std::vector<FVector>& Normals, const std::vector<FVector2D>& UV0,
                         const std::vector<FVector2D>& UV1, const std::vector<FVector2D>& UV2,
                         const std::vector<FVector2D>& UV3, const std::vector<FLinearColor>& Colors,
                         const std::vector<FProcMeshTangent>& Tangents);

  // The same from arrays already in the section's own layout, taken over
  // without a copy; Triangles are filtered in place.
  void CreateMeshSection(int32 SectionIndex, FProcMeshVertexBuffer Vertices, std::vector<uint32> Triangles);

  // The content's call; the same as CreateMeshSection_LinearColor without
  // the extra UV channels.
  void CreateMeshSection_Replicated(int32 SectionIndex, const std::vector<FVector>& Vertices,
                                    const std::vector<int32>& Triangles, const std::vector<FVector>& Normals,
                                    const std::vector<FVector2D>& UV0, const std::vector<FLinearColor>& VertexColors,
                                    const std::vector<FProcMeshTangent>& Tangents, bool bCreateCollision);

  void AddCameraFitPoints(FCameraFitter& Fitter) const override;

  int32 StencilIndexToUse = 0;
};
