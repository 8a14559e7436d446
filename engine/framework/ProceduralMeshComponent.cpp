/*
 * Stores a procedural mesh as a list of sections that components may share, and keeps the local
 * bounds in step with them. A held section is never edited once its setter has returned: each
 * change puts another section in its slot, so other holders keep what they had. Setters that can
 * alter the geometry save the old box, swap the section and then call SectionChanged, which
 * refreshes the bounds that CalcBounds carries into world space. Slots are filled with empty
 * sections, never null, so loops over the list dereference without a check. Materials sit in a
 * separate list under the same indices.
 */
#include "engine/framework/ProceduralMeshComponent.h"

#include <cmath>

#include "engine/core/Log.h"

KELVO_IMPLEMENT_CLASS(UProceduralMeshComponent, "ProceduralMeshComponent", "/Script/ProceduralMeshComponent")

namespace {

// Values that do not match the vertex count are dropped whole, leaving Out empty. Empty means "not
// given" to FProcMeshVertexBuffer::operator[], which therefore never reads past a short list.
template <class TIn, class TOut, class TConvert>
void CopyPerVertex(const std::vector<TIn>& Values, std::size_t VertexCount, std::vector<TOut>& Out, TConvert Convert) {
  Out.clear();
  if (Values.size() != VertexCount) return;
  Out.reserve(VertexCount);
  for (const TIn& Value : Values) Out.push_back(Convert(Value));
}

FVector2f ToUV(const FVector2D& UV) { return {float(UV.X), float(UV.Y)}; }

// std::fmin and std::fmax (a NaN loses), written out so that the loop below
// inlines them: as library calls they cost more than the rest of the import.
inline float MinOf(float A, float B) { return B < A || A != A ? B : A; }
// Comparisons with a NaN are false, so a NaN in B keeps A; A != A holds only for a NaN in A and
// then picks B.
inline float MaxOf(float A, float B) { return B > A || A != A ? B : A; }

// In single precision, as the positions are: one pass with no conversions.
FBox BoxOf(const FProcMeshSection& Section) {
  const std::vector<FVector3f>& Positions = Section.ProcVertexBuffer.Positions;
  // The default box is not valid, which SectionChanged and CalcBounds read as "no geometry".
  if (Positions.empty()) return FBox();
  FVector3f Min = Positions[0], Max = Positions[0];
  for (const FVector3f& P : Positions) {
    Min = {MinOf(Min.X, P.X), MinOf(Min.Y, P.Y), MinOf(Min.Z, P.Z)};
    Max = {MaxOf(Max.X, P.X), MaxOf(Max.Y, P.Y), MaxOf(Max.Z, P.Z)};
  }
  return FBox(Min.ToVector(), Max.ToVector());
}

}  // namespace

// Restores the rule that operator[] relies on: each optional list is either empty or as long as
// Positions.
void FProcMeshVertexBuffer::DropMismatched() {
  const std::size_t Count = Positions.size();
  if (Normals.size() != Count) Normals.clear();
  if (Tangents.size() != Count) Tangents.clear();
  if (Colors.size() != Count) Colors.clear();
  for (std::vector<FVector2f>& UV : UVs)
    if (UV.size() != Count) UV.clear();
}

// Index must be below the number of positions, as it is not checked. Lists that are empty leave
// the vertex's default values in place.
FProcMeshVertex FProcMeshVertexBuffer::operator[](std::size_t Index) const {
  FProcMeshVertex Vertex;
  Vertex.Position = Positions[Index].ToVector();
  if (!Normals.empty()) Vertex.Normal = Normals[Index].ToVector();
  if (!Tangents.empty()) {
    const FVector4f& T = Tangents[Index];
    Vertex.Tangent.TangentX = FVector(T.X, T.Y, T.Z);
    // The fourth component holds only the flip, written as -1 or 1 by
    // CreateMeshSection_LinearColor.
    Vertex.Tangent.bFlipTangentY = T.W < 0.0f;
  }
  if (!Colors.empty()) Vertex.Color = Colors[Index];
  FVector2D* UVOut[4] = {&Vertex.UV0, &Vertex.UV1, &Vertex.UV2, &Vertex.UV3};
  for (std::size_t Channel = 0; Channel < UVs.size(); ++Channel)
    if (!UVs[Channel].empty()) *UVOut[Channel] = FVector2D(UVs[Channel][Index].X, UVs[Channel][Index].Y);
  return Vertex;
}

bool UProceduralMeshComponent::CreateMeshSection_LinearColor(
    int32 SectionIndex, const std::vector<FVector>& Vertices, const std::vector<int32>& Triangles,
    const std::vector<FVector>& Normals, const std::vector<FVector2D>& UV0, const std::vector<FVector2D>& UV1,
    const std::vector<FVector2D>& UV2, const std::vector<FVector2D>& UV3, const std::vector<FLinearColor>& VertexColors,
    const std::vector<FProcMeshTangent>& Tangents, bool bCreateCollision) {
  if (SectionIndex < 0) return false;
  std::shared_ptr<const FProcMeshSection>& Held = Slot(SectionIndex);
  // Copied, not referenced, because replacing Held below may free the old section.
  const FBox OldBox = Held->SectionLocalBox;
  // A new section of its own; one shared with other components stays theirs.
  auto Made = std::make_shared<FProcMeshSection>();
  // Placed in the slot before the input is checked, so a call that fails on its triangles leaves
  // an empty section there and not the previous mesh. Visibility starts from the default again as
  // well.
  Held = Made;
  FProcMeshSection& Section = *Made;

  if (Triangles.size() % 3 != 0) {
    KELVO_LOG(LogProceduralComponent, Warning, "Section %d: the triangle list is not whole triangles", SectionIndex);
    SectionChanged(OldBox, Section.SectionLocalBox);
    return false;
  }
  for (const int32 Index : Triangles) {
    // With 4 vertices, 0 to 3 pass. All indices are checked before any data is copied, so a
    // rejected list leaves no half-filled section.
    if (Index < 0 || static_cast<std::size_t>(Index) >= Vertices.size()) {
      KELVO_LOG(LogProceduralComponent, Warning, "Section %d: index %d names no vertex", SectionIndex, Index);
      SectionChanged(OldBox, Section.SectionLocalBox);
      return false;
    }
  }

  const std::size_t Count = Vertices.size();
  FProcMeshVertexBuffer& Buffer = Section.ProcVertexBuffer;
  CopyPerVertex(Vertices, Count, Buffer.Positions, [](const FVector& V) { return FVector3f(V); });
  CopyPerVertex(Normals, Count, Buffer.Normals, [](const FVector& V) { return FVector3f(V); });
  CopyPerVertex(Tangents, Count, Buffer.Tangents, [](const FProcMeshTangent& T) {
    return FVector4f(float(T.TangentX.X), float(T.TangentX.Y), float(T.TangentX.Z), T.bFlipTangentY ? -1.0f : 1.0f);
  });
  CopyPerVertex(VertexColors, Count, Buffer.Colors, [](const FLinearColor& C) { return C; });
  const std::vector<FVector2D>* Channels[4] = {&UV0, &UV1, &UV2, &UV3};
  for (std::size_t Channel = 0; Channel < 4; ++Channel)
    CopyPerVertex(*Channels[Channel], Count, Buffer.UVs[Channel], ToUV);
  Section.ProcIndexBuffer.assign(Triangles.begin(), Triangles.end());
  // Reads the converted positions, so it has to follow their copy.
  Section.SectionLocalBox = BoxOf(Section);
  Section.bEnableCollision = bCreateCollision;
  SectionChanged(OldBox, Section.SectionLocalBox);
  return true;
}

void UProceduralMeshComponent::SetProcMeshSection(int32 SectionIndex, FProcMeshSection Section) {
  if (SectionIndex < 0) return;
  // Computed afresh, whatever box the caller's section carried.
  Section.SectionLocalBox = BoxOf(Section);
  std::shared_ptr<const FProcMeshSection>& Held = Slot(SectionIndex);
  const FBox OldBox = Held->SectionLocalBox;
  Held = std::make_shared<const FProcMeshSection>(std::move(Section));
  SectionChanged(OldBox, Held->SectionLocalBox);
}

std::shared_ptr<const FProcMeshSection> UProceduralMeshComponent::GetSharedMeshSection(int32 SectionIndex) const {
  if (SectionIndex < 0 || static_cast<std::size_t>(SectionIndex) >= Sections.size()) return nullptr;
  return Sections[static_cast<std::size_t>(SectionIndex)];
}

void UProceduralMeshComponent::SetSharedMeshSection(int32 SectionIndex,
                                                    std::shared_ptr<const FProcMeshSection> Section) {
  if (SectionIndex < 0) return;
  // Keeps null out of the list. Clearing also does not lengthen it when the index lies past the
  // end.
  if (!Section) return ClearMeshSection(SectionIndex);
  std::shared_ptr<const FProcMeshSection>& Held = Slot(SectionIndex);
  const FBox OldBox = Held->SectionLocalBox;
  // The section's own box is used as it stands, since a shared section cannot be written to here.
  Held = std::move(Section);
  SectionChanged(OldBox, Held->SectionLocalBox);
}

// SectionIndex must not be negative. Asking for slot 3 of a list with one section adds empty
// sections 1, 2 and 3. The returned reference holds only until the list next grows or is cleared.
std::shared_ptr<const FProcMeshSection>& UProceduralMeshComponent::Slot(int32 SectionIndex) {
  const std::size_t Index = static_cast<std::size_t>(SectionIndex);
  while (Sections.size() <= Index) Sections.push_back(std::make_shared<const FProcMeshSection>());
  return Sections[Index];
}

// Call this after the new section is in its slot, as the loop reads the list. If the old section
// had a box, the bounds may have to shrink and are rebuilt: replacing a 0 to 50 section beside a 0
// to 10 one with 0 to 20 gives 0 to 20. Otherwise they can only grow, and adding NewBox is enough,
// which spares a pass over all sections when a mesh is built up.
void UProceduralMeshComponent::SectionChanged(const FBox& OldBox, const FBox& NewBox) {
  if (OldBox.IsValid) {
    LocalBounds = FBox();
    for (const auto& Section : Sections) LocalBounds += Section->SectionLocalBox;
  } else {
    LocalBounds += NewBox;
  }
  UpdateBounds();
}

void UProceduralMeshComponent::ClearMeshSection(int32 SectionIndex) {
  if (SectionIndex < 0 || static_cast<std::size_t>(SectionIndex) >= Sections.size()) return;
  std::shared_ptr<const FProcMeshSection>& Held = Sections[static_cast<std::size_t>(SectionIndex)];
  const FBox OldBox = Held->SectionLocalBox;
  // An empty section takes the slot, so later sections keep their indices and materials.
  Held = std::make_shared<const FProcMeshSection>();
  SectionChanged(OldBox, Held->SectionLocalBox);
}

// The materials stay, so sections created afterwards under the same indices find them again.
void UProceduralMeshComponent::ClearAllMeshSections() {
  Sections.clear();
  LocalBounds = FBox();
  UpdateBounds();
}

// The bounds are not refreshed, because hidden sections count towards them too. LineTraceComponent
// does not look at visibility either.
void UProceduralMeshComponent::SetMeshSectionVisible(int32 SectionIndex, bool bNewVisibility) {
  if (SectionIndex < 0 || static_cast<std::size_t>(SectionIndex) >= Sections.size()) return;
  std::shared_ptr<const FProcMeshSection>& Held = Sections[static_cast<std::size_t>(SectionIndex)];
  if (Held->bSectionVisible == bNewVisibility) return;
  // Only this component's section changes: a shared one is copied first.
  auto Own = std::make_shared<FProcMeshSection>(*Held);
  Own->bSectionVisible = bNewVisibility;
  Held = std::move(Own);
}

bool UProceduralMeshComponent::IsMeshSectionVisible(int32 SectionIndex) const {
  const FProcMeshSection* Section = GetProcMeshSection(SectionIndex);
  return Section && Section->bSectionVisible;
}

// The pointer does not keep the section alive: replacing, clearing or changing the visibility of
// the section may free it. GetSharedMeshSection returns a holder that does.
const FProcMeshSection* UProceduralMeshComponent::GetProcMeshSection(int32 SectionIndex) const {
  if (SectionIndex < 0 || static_cast<std::size_t>(SectionIndex) >= Sections.size()) return nullptr;
  return Sections[static_cast<std::size_t>(SectionIndex)].get();
}

void UProceduralMeshComponent::SetMaterial(int32 ElementIndex, UMaterialInterface* Material) {
  if (ElementIndex < 0) return;
  // Materials may be set before their section exists; skipped slots are filled with null.
  if (static_cast<std::size_t>(ElementIndex) >= Materials.size())
    Materials.resize(static_cast<std::size_t>(ElementIndex) + 1, nullptr);
  Materials[static_cast<std::size_t>(ElementIndex)] = Material;
}

UMaterialInterface* UProceduralMeshComponent::GetMaterial(int32 ElementIndex) const {
  if (ElementIndex < 0 || static_cast<std::size_t>(ElementIndex) >= Materials.size()) return nullptr;
  return Materials[static_cast<std::size_t>(ElementIndex)];
}

FBoxSphereBounds UProceduralMeshComponent::CalcBounds(const FTransform& LocalToWorld) const {
  // Without geometry there is no box to transform, so the base class decides the bounds.
  if (!LocalBounds.IsValid) return Super::CalcBounds(LocalToWorld);
  return FBoxSphereBounds(LocalBounds).TransformBy(LocalToWorld);
}
