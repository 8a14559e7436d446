#include "model/KelvoProceduralMeshComponent.h"

#include <algorithm>

#include "session/camera/CameraFitter.h"

KELVO_IMPLEMENT_CLASS(UKelvoProceduralMeshComponent, "KelvoProceduralMeshComponent", "/Script/KELVO")

namespace {

template <class T>
T PerVertex(const std::vector<T>& Values, std::size_t VertexCount, std::size_t Index, const T& Fallback) {
  return Values.size() == VertexCount ? Values[Index] : Fallback;
}

}  // namespace

UKelvoProceduralMeshComponent::UKelvoProceduralMeshComponent() {
  SetRenderCustomDepth(true);
  SetCustomDepthStencilValue(1);
}

void UKelvoProceduralMeshComponent::RegisterFunctions(UClass& Class) {
  Class.AddMemberFunction("CreateMeshSection_Replicated", &UKelvoProceduralMeshComponent::CreateMeshSection_Replicated);
}

void UKelvoProceduralMeshComponent::CreateMeshSection(
    int32 SectionIndex, const std::vector<FVector>& Vertices, const std::vector<int32>& Triangles,
    const std::vector<FVector>& Normals, const std::vector<FVector2D>& UV0, const std::vector<FVector2D>& UV1,
    const std::vector<FVector2D>& UV2, const std::vector<FVector2D>& UV3, const std::vector<FLinearColor>& Colors,
    const std::vector<FProcMeshTangent>& Tangents) {
  if (SectionIndex < 0) return;
  FProcMeshSection Section;
  const std::size_t Count = Vertices.size();
  Section.ProcVertexBuffer.resize(Count);
  for (std::size_t i = 0; i < Count; ++i) {
    FProcMeshVertex& Vertex = Section.ProcVertexBuffer[i];
    Vertex.Position = Vertices[i];
    Vertex.Normal = PerVertex(Normals, Count, i, FVector(0, 0, 1));
    Vertex.UV0 = PerVertex(UV0, Count, i, FVector2D());
    Vertex.UV1 = PerVertex(UV1, Count, i, FVector2D());
    Vertex.UV2 = PerVertex(UV2, Count, i, FVector2D());
    Vertex.UV3 = PerVertex(UV3, Count, i, FVector2D());
    Vertex.Color = PerVertex(Colors, Count, i, FLinearColor(1, 1, 1, 1));
    Vertex.Tangent = PerVertex(Tangents, Count, i, FProcMeshTangent());
    Section.SectionLocalBox += Vertices[i];
  }

  if (Count > 0) {
    const int32 Last = static_cast<int32>(Count - 1);
    const std::size_t Whole = Triangles.size() - Triangles.size() % 3;
    Section.ProcIndexBuffer.reserve(Whole);
    for (std::size_t t = 0; t < Whole; t += 3) {
      const int32 A = std::min(Triangles[t], Last);
      const int32 B = std::min(Triangles[t + 1], Last);
      const int32 C = std::min(Triangles[t + 2], Last);
      // A malformed file can give negative indices: such triangles are dropped.
      if (A < 0 || B < 0 || C < 0) continue;
      if (A == B || B == C || A == C) continue;
      Section.ProcIndexBuffer.push_back(static_cast<uint32>(A));
      Section.ProcIndexBuffer.push_back(static_cast<uint32>(B));
      Section.ProcIndexBuffer.push_back(static_cast<uint32>(C));
    }
  }
  Section.bEnableCollision = true;
  Section.bSectionVisible = true;
  SetProcMeshSection(SectionIndex, std::move(Section));
}

void UKelvoProceduralMeshComponent::CreateMeshSection_Replicated(
    int32 SectionIndex, const std::vector<FVector>& Vertices, const std::vector<int32>& Triangles,
    const std::vector<FVector>& Normals, const std::vector<FVector2D>& UV0,
    const std::vector<FLinearColor>& VertexColors, const std::vector<FProcMeshTangent>& Tangents,
    bool bCreateCollision) {
  CreateMeshSection_LinearColor(SectionIndex, Vertices, Triangles, Normals, UV0, {}, {}, {}, VertexColors, Tangents,
                                bCreateCollision);
}

void UKelvoProceduralMeshComponent::AddCameraFitPoints(FCameraFitter& Fitter) const {
  for (int32 i = 0; i < GetNumSections(); ++i) {
    const FProcMeshSection* Section = GetProcMeshSection(i);
    if (!Section || !Section->bSectionVisible) continue;
    for (const FProcMeshVertex& Vertex : Section->ProcVertexBuffer) Fitter.AddPoint(Vertex.Position);
  }
}
