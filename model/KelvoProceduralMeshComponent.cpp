/*
 * Turns imported vertex and triangle arrays into stored mesh sections and gives their positions to
 * camera fitting. The overload with separate arrays converts them to float and drops triangles
 * with negative indices, then moves the result into the other overload, which limits the indices,
 * removes collapsed triangles and stores the section. Negative indices have to go in the first
 * step: as unsigned values they would look like huge indices and be pulled to the last vertex.
 */
#include "model/KelvoProceduralMeshComponent.h"

#include <algorithm>
#include <limits>

#include "session/camera/CameraFitter.h"

KELVO_IMPLEMENT_CLASS(UKelvoProceduralMeshComponent, "KelvoProceduralMeshComponent", "/Script/KELVO")

namespace {

// An attribute is taken whole or not at all: 3 normals for 4 vertices give an empty array, so no
// vertex is paired with another's value.
template <class TIn, class TOut, class TConvert>
std::vector<TOut> PerVertex(const std::vector<TIn>& Values, std::size_t VertexCount, TConvert Convert) {
  std::vector<TOut> Out;
  if (Values.size() != VertexCount) return Out;
  Out.reserve(VertexCount);
  for (const TIn& Value : Values) Out.push_back(Convert(Value));
  return Out;
}

FVector3f ToFloat(const FVector& V) { return FVector3f(V); }
FVector2f ToFloatUV(const FVector2D& UV) { return {float(UV.X), float(UV.Y)}; }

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
  const std::size_t Count = Vertices.size();
  FProcMeshVertexBuffer Buffer;
  Buffer.Positions = PerVertex<FVector, FVector3f>(Vertices, Count, ToFloat);
  Buffer.Normals = PerVertex<FVector, FVector3f>(Normals, Count, ToFloat);
  // The fourth component carries the direction of the second tangent as a sign, -1 when it is
  // flipped.
  Buffer.Tangents = PerVertex<FProcMeshTangent, FVector4f>(Tangents, Count, [](const FProcMeshTangent& T) {
    return FVector4f(float(T.TangentX.X), float(T.TangentX.Y), float(T.TangentX.Z), T.bFlipTangentY ? -1.0f : 1.0f);
  });
  Buffer.Colors = PerVertex<FLinearColor, FLinearColor>(Colors, Count, [](const FLinearColor& C) { return C; });
  const std::vector<FVector2D>* Channels[4] = {&UV0, &UV1, &UV2, &UV3};
  for (std::size_t Channel = 0; Channel < 4; ++Channel)
    Buffer.UVs[Channel] = PerVertex<FVector2D, FVector2f>(*Channels[Channel], Count, ToFloatUV);

  // A malformed file can give negative indices: such triangles are dropped.
  std::vector<uint32> Kept;
  // Leaves out an incomplete last triangle: 8 indices give 6, so T + 2 stays inside the array.
  const std::size_t Whole = Triangles.size() - Triangles.size() % 3;
  Kept.reserve(Whole);
  for (std::size_t T = 0; T < Whole; T += 3) {
    if (Triangles[T] < 0 || Triangles[T + 1] < 0 || Triangles[T + 2] < 0) continue;
    Kept.insert(Kept.end(), {uint32(Triangles[T]), uint32(Triangles[T + 1]), uint32(Triangles[T + 2])});
  }
  CreateMeshSection(SectionIndex, std::move(Buffer), std::move(Kept));
}

void UKelvoProceduralMeshComponent::CreateMeshSection(int32 SectionIndex, FProcMeshVertexBuffer Vertices,
                                                      std::vector<uint32> Triangles) {
  if (SectionIndex < 0) return;
  // A direct caller's arrays have not been through PerVertex, so their lengths are dealt with
  // here.
  Vertices.DropMismatched();
  const std::size_t Count = Vertices.size();
  // Indices are clamped to the last vertex; triangles whose corners then
  // coincide are dropped.
  std::size_t Out = 0;
  // Without vertices Out stays 0 and the resize below removes all triangles. Count - 1 would wrap
  // round to a huge number.
  if (Count > 0) {
    const uint32 Last = uint32(std::min<std::size_t>(Count - 1, std::numeric_limits<uint32>::max()));
    const std::size_t Whole = Triangles.size() - Triangles.size() % 3;
    for (std::size_t T = 0; T < Whole; T += 3) {
      const uint32 A = std::min(Triangles[T], Last);
      const uint32 B = std::min(Triangles[T + 1], Last);
      const uint32 C = std::min(Triangles[T + 2], Last);
      // With 4 vertices Last is 3, so corners 2, 5, 9 become 2, 3, 3 and are dropped, while 0, 1,
      // 9 stay as 0, 1, 3.
      if (A == B || B == C || A == C) continue;
      // Writing into the array being read works because Out never gets ahead of T and the three
      // corners have already been copied.
      Triangles[Out++] = A;
      Triangles[Out++] = B;
      Triangles[Out++] = C;
    }
  }
  Triangles.resize(Out);
  FProcMeshSection Section;
  Section.ProcVertexBuffer = std::move(Vertices);
  Section.ProcIndexBuffer = std::move(Triangles);
  Section.bEnableCollision = true;
  Section.bSectionVisible = true;
  SetProcMeshSection(SectionIndex, std::move(Section));
}

void UKelvoProceduralMeshComponent::CreateMeshSection_Replicated(
    int32 SectionIndex, const std::vector<FVector>& Vertices, const std::vector<int32>& Triangles,
    const std::vector<FVector>& Normals, const std::vector<FVector2D>& UV0,
    const std::vector<FLinearColor>& VertexColors, const std::vector<FProcMeshTangent>& Tangents,
    bool bCreateCollision) {
  // The three empty lists are UV1 to UV3. Here the caller decides on collision, whereas the
  // overloads above turn it on.
  CreateMeshSection_LinearColor(SectionIndex, Vertices, Triangles, Normals, UV0, {}, {}, {}, VertexColors, Tangents,
                                bCreateCollision);
}

void UKelvoProceduralMeshComponent::AddCameraFitPoints(FCameraFitter& Fitter) const {
  for (int32 i = 0; i < GetNumSections(); ++i) {
    const FProcMeshSection* Section = GetProcMeshSection(i);
    // Hidden sections do not affect the framing. Positions are passed on as stored, with no
    // component transform applied here.
    if (!Section || !Section->bSectionVisible) continue;
    for (const FVector3f& Position : Section->ProcVertexBuffer.Positions) Fitter.AddPoint(Position.ToVector());
  }
}
