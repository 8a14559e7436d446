// Line traces against a procedural mesh: every triangle of a section with
// collision on, in the component's space.
#include <cmath>
#include <limits>

#include "engine/framework/Actor.h"
#include "engine/framework/ProceduralMeshComponent.h"

namespace {

// Moller-Trumbore; both faces count. Returns the ray parameter or a negative value.
double IntersectTriangle(const FVector& Origin, const FVector& Dir, const FVector& A, const FVector& B,
                         const FVector& C) {
  constexpr double Epsilon = 1e-12;
  const FVector E1 = B - A;
  const FVector E2 = C - A;
  const FVector P = Dir.Cross(E2);
  // Near zero when the ray runs parallel to the triangle's plane or the triangle has no area, and
  // there is then nothing to divide by. The sign depends on which face the ray meets and is not
  // tested, so neither face is culled.
  const double Det = E1.Dot(P);
  if (std::abs(Det) < Epsilon) return -1.0;
  const double InvDet = 1.0 / Det;
  const FVector T = Origin - A;
  const double U = T.Dot(P) * InvDet;
  if (U < 0.0 || U > 1.0) return -1.0;
  const FVector Q = T.Cross(E1);
  const double V = Dir.Dot(Q) * InvDet;
  if (V < 0.0 || U + V > 1.0) return -1.0;
  // Measured in lengths of Dir, which need not be 1: from (0.25, 0.25, 5) along (0, 0, -10), the
  // triangle (0, 0, 0), (1, 0, 0), (0, 1, 0) gives Det 10, U and V 0.25 and a result of 0.5.
  return E2.Dot(Q) * InvDet;
}

}  // namespace

bool UProceduralMeshComponent::LineTraceComponent(FHitResult& OutHit, const FVector& Start, const FVector& End,
                                                  const FCollisionQueryParams& Params) const {
  const FTransform& ToWorld = GetComponentTransform();
  // Traced in local space: the parameter along the segment is the same in both.
  const FVector LocalStart = ToWorld.InverseTransformPosition(Start);
  const FVector LocalDir = ToWorld.InverseTransformPosition(End) - LocalStart;
  double BestT = std::numeric_limits<double>::infinity();
  int32 BestFace = -1;
  FVector BestNormal;
  int32 Face = 0;
  for (const auto& Held : Sections) {
    const FProcMeshSection& Section = *Held;
    if (!Section.bEnableCollision) continue;
    const std::vector<FVector3f>& Verts = Section.ProcVertexBuffer.Positions;
    const auto& Idx = Section.ProcIndexBuffer;
    // Face advances past skipped triangles too but stands still for sections without collision.
    // GetMaterialFromCollisionFaceIndex counts the same way, so the two must change together.
    for (size_t i = 0; i + 2 < Idx.size(); i += 3, ++Face) {
      if (Idx[i] >= Verts.size() || Idx[i + 1] >= Verts.size() || Idx[i + 2] >= Verts.size()) continue;
      const FVector A = Verts[Idx[i]].ToVector();
      const FVector B = Verts[Idx[i + 1]].ToVector();
      const FVector C = Verts[Idx[i + 2]].ToVector();
      const double T = IntersectTriangle(LocalStart, LocalDir, A, B, C);
      // Of two hits at the same distance the first one found stays.
      if (T >= 0.0 && T <= 1.0 && T < BestT) {
        BestT = T;
        BestFace = Face;
        BestNormal = (B - A).Cross(C - A);
      }
    }
  }
  // A miss leaves OutHit as the caller passed it.
  if (BestFace < 0) return false;
  OutHit = FHitResult();
  OutHit.bBlockingHit = true;
  OutHit.Time = BestT;
  OutHit.TraceStart = Start;
  OutHit.TraceEnd = End;
  OutHit.Location = OutHit.ImpactPoint = Start + (End - Start) * BestT;
  OutHit.Distance = (OutHit.Location - Start).Size();
  FVector Normal = ToWorld.TransformVector(BestNormal).GetSafeNormal();
  // Facing the trace, as a two-sided hit should.
  if (Normal.Dot(End - Start) > 0.0) Normal = -Normal;
  OutHit.Normal = OutHit.ImpactNormal = Normal;
  OutHit.FaceIndex = Params.bReturnFaceIndex ? BestFace : -1;
  OutHit.Component = this;
  OutHit.Actor = GetOwner();
  return true;
}

UMaterialInterface* UProceduralMeshComponent::GetMaterialFromCollisionFaceIndex(int32 FaceIndex,
                                                                                int32& SectionIndex) const {
  SectionIndex = -1;
  if (FaceIndex < 0) return nullptr;
  int64 Remaining = FaceIndex;
  for (size_t i = 0; i < Sections.size(); ++i) {
    if (!Sections[i]->bEnableCollision) continue;
    // Rounds down as the trace loop does: 7 indices make 2 triangles.
    const int64 Triangles = static_cast<int64>(Sections[i]->ProcIndexBuffer.size() / 3);
    // With 2 triangles in section 0, 5 in section 1 without collision and 4 in section 2, face 3
    // leaves 1 after section 0 and lands in section 2.
    if (Remaining < Triangles) {
      SectionIndex = static_cast<int32>(i);
      // Can be null with SectionIndex set, when that slot has no material.
      return GetMaterial(SectionIndex);
    }
    Remaining -= Triangles;
  }
  return nullptr;
}
