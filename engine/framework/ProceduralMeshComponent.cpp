#include "engine/framework/ProceduralMeshComponent.h"

#include "engine/core/Log.h"

KELVO_IMPLEMENT_CLASS(UProceduralMeshComponent, "ProceduralMeshComponent", "/Script/ProceduralMeshComponent")

namespace {

template <class T>
const T* PerVertex(const std::vector<T>& Values, std::size_t VertexCount, std::size_t Index) {
  return Values.size() == VertexCount ? &Values[Index] : nullptr;
}

FBox BoxOf(const FProcMeshSection& Section) {
  FBox Box;
  for (const FProcMeshVertex& Vertex : Section.ProcVertexBuffer) Box += Vertex.Position;
  return Box;
}

}  // namespace

bool UProceduralMeshComponent::CreateMeshSection_LinearColor(
    int32 SectionIndex, const std::vector<FVector>& Vertices, const std::vector<int32>& Triangles,
    const std::vector<FVector>& Normals, const std::vector<FVector2D>& UV0, const std::vector<FVector2D>& UV1,
    const std::vector<FVector2D>& UV2, const std::vector<FVector2D>& UV3, const std::vector<FLinearColor>& VertexColors,
    const std::vector<FProcMeshTangent>& Tangents, bool bCreateCollision) {
  if (SectionIndex < 0) return false;
  if (static_cast<std::size_t>(SectionIndex) >= Sections.size())
    Sections.resize(static_cast<std::size_t>(SectionIndex) + 1);
  FProcMeshSection& Section = Sections[static_cast<std::size_t>(SectionIndex)];
  const FBox OldBox = Section.SectionLocalBox;
  Section.Reset();

  if (Triangles.size() % 3 != 0) {
    KELVO_LOG(LogProceduralComponent, Warning, "Section %d: the triangle list is not whole triangles", SectionIndex);
    SectionChanged(OldBox, Section.SectionLocalBox);
    return false;
  }
  for (const int32 Index : Triangles) {
    if (Index < 0 || static_cast<std::size_t>(Index) >= Vertices.size()) {
      KELVO_LOG(LogProceduralComponent, Warning, "Section %d: index %d names no vertex", SectionIndex, Index);
      SectionChanged(OldBox, Section.SectionLocalBox);
      return false;
    }
  }

  const std::size_t Count = Vertices.size();
  Section.ProcVertexBuffer.resize(Count);
  for (std::size_t i = 0; i < Count; ++i) {
    FProcMeshVertex& Vertex = Section.ProcVertexBuffer[i];
    Vertex.Position = Vertices[i];
    if (const FVector* N = PerVertex(Normals, Count, i)) Vertex.Normal = *N;
    if (const FProcMeshTangent* T = PerVertex(Tangents, Count, i)) Vertex.Tangent = *T;
    if (const FLinearColor* C = PerVertex(VertexColors, Count, i)) Vertex.Color = *C;
    if (const FVector2D* UV = PerVertex(UV0, Count, i)) Vertex.UV0 = *UV;
    if (const FVector2D* UV = PerVertex(UV1, Count, i)) Vertex.UV1 = *UV;
    if (const FVector2D* UV = PerVertex(UV2, Count, i)) Vertex.UV2 = *UV;
    if (const FVector2D* UV = PerVertex(UV3, Count, i)) Vertex.UV3 = *UV;
  }
  Section.ProcIndexBuffer.assign(Triangles.begin(), Triangles.end());
  Section.SectionLocalBox = BoxOf(Section);
  Section.bEnableCollision = bCreateCollision;
  SectionChanged(OldBox, Section.SectionLocalBox);
  return true;
}

void UProceduralMeshComponent::SetProcMeshSection(int32 SectionIndex, FProcMeshSection Section) {
  if (SectionIndex < 0) return;
  if (static_cast<std::size_t>(SectionIndex) >= Sections.size())
    Sections.resize(static_cast<std::size_t>(SectionIndex) + 1);
  Section.SectionLocalBox = BoxOf(Section);
  FProcMeshSection& Slot = Sections[static_cast<std::size_t>(SectionIndex)];
  const FBox OldBox = Slot.SectionLocalBox;
  Slot = std::move(Section);
  SectionChanged(OldBox, Slot.SectionLocalBox);
}

void UProceduralMeshComponent::SectionChanged(const FBox& OldBox, const FBox& NewBox) {
  if (OldBox.IsValid) {
    LocalBounds = FBox();
    for (const FProcMeshSection& Section : Sections) LocalBounds += Section.SectionLocalBox;
  } else {
    LocalBounds += NewBox;
  }
  UpdateBounds();
}

void UProceduralMeshComponent::ClearMeshSection(int32 SectionIndex) {
  if (SectionIndex < 0 || static_cast<std::size_t>(SectionIndex) >= Sections.size()) return;
  FProcMeshSection& Section = Sections[static_cast<std::size_t>(SectionIndex)];
  const FBox OldBox = Section.SectionLocalBox;
  Section.Reset();
  SectionChanged(OldBox, Section.SectionLocalBox);
}

void UProceduralMeshComponent::ClearAllMeshSections() {
  Sections.clear();
  LocalBounds = FBox();
  UpdateBounds();
}

void UProceduralMeshComponent::SetMeshSectionVisible(int32 SectionIndex, bool bNewVisibility) {
  if (SectionIndex >= 0 && static_cast<std::size_t>(SectionIndex) < Sections.size())
    Sections[static_cast<std::size_t>(SectionIndex)].bSectionVisible = bNewVisibility;
}

bool UProceduralMeshComponent::IsMeshSectionVisible(int32 SectionIndex) const {
  const FProcMeshSection* Section = GetProcMeshSection(SectionIndex);
  return Section && Section->bSectionVisible;
}

const FProcMeshSection* UProceduralMeshComponent::GetProcMeshSection(int32 SectionIndex) const {
  if (SectionIndex < 0 || static_cast<std::size_t>(SectionIndex) >= Sections.size()) return nullptr;
  return &Sections[static_cast<std::size_t>(SectionIndex)];
}

void UProceduralMeshComponent::SetMaterial(int32 ElementIndex, UMaterialInterface* Material) {
  if (ElementIndex < 0) return;
  if (static_cast<std::size_t>(ElementIndex) >= Materials.size())
    Materials.resize(static_cast<std::size_t>(ElementIndex) + 1, nullptr);
  Materials[static_cast<std::size_t>(ElementIndex)] = Material;
}

UMaterialInterface* UProceduralMeshComponent::GetMaterial(int32 ElementIndex) const {
  if (ElementIndex < 0 || static_cast<std::size_t>(ElementIndex) >= Materials.size()) return nullptr;
  return Materials[static_cast<std::size_t>(ElementIndex)];
}

FBoxSphereBounds UProceduralMeshComponent::CalcBounds(const FTransform& LocalToWorld) const {
  if (!LocalBounds.IsValid) return Super::CalcBounds(LocalToWorld);
  return FBoxSphereBounds(LocalBounds).TransformBy(LocalToWorld);
}
