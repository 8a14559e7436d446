/*
 * Turns the meshes of a render scene into an Embree scene and answers ray queries against it.
 * Build must succeed before any query: it stores pointers to the caller's meshes and materials,
 * compares geometry fingerprints with those of the last build, and rebuilds only when they differ.
 * Intersect yields a mesh, a triangle and barycentrics, which Interpolate turns into position,
 * normals, UV, colour and tangent by reading the caller's arrays again. The mesh index doubles as
 * the Embree geometry ID, which ties both sides together.
 */
#include "engine/renderer/pathtracer/PathTracerScene.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/renderer/EmbreeRay.h"
#include "engine/renderer/raster/MaterialEval.h"

namespace kelvo::renderer::pathtracer {
namespace {

// A mesh passes with at least one whole triangle and every index in range. Interpolate relies on
// this: it looks up vertices without checks, because meshes that fail are never attached and
// cannot be hit.
bool MeshIsValid(const FRenderMesh& M) {
  const size_t N = M.Positions.size();
  if (N == 0 || M.Indices.size() < 3 || M.Indices.size() % 3 != 0) return false;
  if (N > size_t(std::numeric_limits<uint32>::max())) return false;
  return std::all_of(M.Indices.begin(), M.Indices.end(), [N](uint32 I) { return I < N; });
}

// U weighs B, V weighs C and A gets the rest, as Embree defines its hit coordinates: U = 0.25 and
// V = 0.5 leave 0.25 for A.
template <typename T>
T Barycentric(const T& A, const T& B, const T& C, float U, float V);
template <>
FVec3f Barycentric(const FVec3f& A, const FVec3f& B, const FVec3f& C, float U, float V) {
  return A * (1.0f - U - V) + B * U + C * V;
}
template <>
FVec2f Barycentric(const FVec2f& A, const FVec2f& B, const FVec2f& C, float U, float V) {
  const float W = 1.0f - U - V;
  return {A.X * W + B.X * U + C.X * V, A.Y * W + B.Y * U + C.Y * V};
}

bool StopsShadows(const FRenderMesh& M, const FRenderMaterial& Mat) {
  return M.bCastShadow && Mat.BlendMode == EBlendMode::BLEND_Opaque;
}

}  // namespace

// Hashes the raw bytes of positions and indices alone, so changed normals, UVs, colours or
// materials do not cause a rebuild. Whatever starts to affect the Embree geometry must be added
// here, or Build would keep the old shape.
uint64 MeshGeometryFingerprint(const FRenderMesh& M) {
  uint64 H = 0x243F6A8885A308D3ull ^ (uint64(M.Positions.size()) << 32) ^ uint64(M.Indices.size());
  const auto Add = [&H](const void* Data, size_t Bytes) {
    const auto* P = static_cast<const unsigned char*>(Data);
    size_t I = 0;
    for (; I + 8 <= Bytes; I += 8) {
      uint64 W;
      std::memcpy(&W, P + I, 8);
      H = (H ^ (W * 0xBF58476D1CE4E5B9ull)) * 0x9E3779B97F4A7C15ull;
      H ^= H >> 29;
    }
    // The last 0 to 7 bytes, padded with zeros: three indices are 12 bytes, one full word and a
    // tail of 4. The array sizes are already in the starting value, so padding does not hide a
    // different length.
    uint64 Tail = 0;
    std::memcpy(&Tail, P + I, Bytes - I);
    H = (H ^ (Tail * 0xBF58476D1CE4E5B9ull)) * 0x94D049BB133111EBull;
    H ^= H >> 31;
  };
  if (!M.Positions.empty()) Add(M.Positions.data(), M.Positions.size() * sizeof(FVec3f));
  if (!M.Indices.empty()) Add(M.Indices.data(), M.Indices.size() * sizeof(uint32));
  return H;
}

bool FPathTracerScene::MakeGeometry(const FRenderMesh& M, FMeshGeometry& Out, FString& Error) const {
  Out.Geometry.Reset();
  // An unusable mesh is no error: its geometry stays empty and Build leaves it out.
  if (!MeshIsValid(M)) return true;
  FEmbreeGeometry Geom(rtcNewGeometry(Device.Get(), RTC_GEOMETRY_TYPE_TRIANGLE));
  if (!Geom) {
    Error = "Embree geometry could not be created";
    return false;
  }
  // Embree copies into its own padded buffers; the snapshot stays untouched.
  auto* V = static_cast<float*>(rtcSetNewGeometryBuffer(Geom.Get(), RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                                        3 * sizeof(float), M.Positions.size()));
  auto* I = static_cast<uint32*>(rtcSetNewGeometryBuffer(Geom.Get(), RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3,
                                                         3 * sizeof(uint32), M.Indices.size() / 3));
  if (!V || !I) {
    Error = "Embree could not allocate a mesh of " + std::to_string(M.Indices.size() / 3) + " triangles";
    return false;
  }
  for (size_t P = 0; P < M.Positions.size(); ++P) {
    V[3 * P] = M.Positions[P].X;
    V[3 * P + 1] = M.Positions[P].Y;
    V[3 * P + 2] = M.Positions[P].Z;
  }
  std::copy(M.Indices.begin(), M.Indices.end(), I);
  // Embree needs the filled buffers committed before the scene that holds them is committed.
  rtcCommitGeometry(Geom.Get());
  Out.Geometry = std::move(Geom);
  return true;
}

bool FPathTracerScene::Build(const FRenderScene& InScene, FString& Error) {
  // Set even when the geometry is kept, because the new snapshot may live elsewhere. The snapshot
  // must stay alive and unmoved for as long as queries follow.
  Meshes = &InScene.Meshes;
  Materials = &InScene.Materials;
  // Worked out on every build, since a material or shadow flag can change without altering a
  // fingerprint. Invalid meshes are ignored, as no ray can meet them.
  bAllShadowsOpaque = true;
  for (size_t MeshIndex = 0; MeshIndex < Meshes->size(); ++MeshIndex) {
    const FRenderMesh& M = (*Meshes)[MeshIndex];
    if (MeshIsValid(M) && !StopsShadows(M, MaterialOf(uint32(MeshIndex)))) bAllShadowsOpaque = false;
  }

  std::vector<uint64> Fingerprints(Meshes->size());
  for (size_t MeshIndex = 0; MeshIndex < Meshes->size(); ++MeshIndex)
    Fingerprints[MeshIndex] = MeshGeometryFingerprint((*Meshes)[MeshIndex]);
  // Requiring a scene makes the build after a failed one start again, even if both lists are
  // empty.
  const bool bSameGeometry = Scene && Geometries.size() == Fingerprints.size() &&
                             std::equal(Geometries.begin(), Geometries.end(), Fingerprints.begin(),
                                        [](const FMeshGeometry& G, uint64 F) { return G.Fingerprint == F; });
  if (bSameGeometry) return true;

  Scene.Reset();
  if (!Device) Device = FEmbreeDevice(rtcNewDevice(nullptr));
  if (!Device) {
    Error = "Embree device could not be created";
    return false;
  }
  // Geometry is reused by position in the list: going from A, B, C to A, X, C makes only X, while
  // putting X in front shifts the rest and remakes them.
  std::vector<FMeshGeometry> Kept = std::move(Geometries);
  Geometries.clear();
  Geometries.resize(Meshes->size());
  for (size_t MeshIndex = 0; MeshIndex < Meshes->size(); ++MeshIndex) {
    FMeshGeometry& G = Geometries[MeshIndex];
    G.Fingerprint = Fingerprints[MeshIndex];
    if (MeshIndex < Kept.size() && Kept[MeshIndex].Fingerprint == G.Fingerprint) {
      G.Geometry = std::move(Kept[MeshIndex].Geometry);
    } else if (!MakeGeometry((*Meshes)[MeshIndex], G, Error)) {
      Geometries.clear();
      return false;
    }
  }
  Scene = FEmbreeScene(rtcNewScene(Device.Get()));
  if (!Scene) {
    Geometries.clear();
    Error = "Embree scene could not be created";
    return false;
  }
  rtcSetSceneBuildQuality(Scene.Get(), RTC_BUILD_QUALITY_HIGH);
  // Attaching under the mesh index lets a hit's geomID be used as MeshIndex directly. Skipped
  // meshes leave gaps in the IDs, which Embree permits.
  for (size_t MeshIndex = 0; MeshIndex < Geometries.size(); ++MeshIndex)
    if (Geometries[MeshIndex].Geometry)
      rtcAttachGeometryByID(Scene.Get(), Geometries[MeshIndex].Geometry.Get(), unsigned(MeshIndex));
  rtcCommitScene(Scene.Get());
  ++CommitCount;
  // Embree stores the first error until it is asked for, so this one query also covers the buffer,
  // attach and commit calls above.
  if (rtcGetDeviceError(Device.Get()) != RTC_ERROR_NONE) {
    Scene.Reset();
    Geometries.clear();
    Error = "Embree refused the scene";
    return false;
  }
  return true;
}

const FRenderMaterial& FPathTracerScene::MaterialOf(uint32 MeshIndex) const {
  const int32 I = (*Meshes)[MeshIndex].MaterialIndex;
  // A missing or out-of-range material falls back to the default one; MeshIndex itself is not
  // checked.
  if (I < 0 || size_t(I) >= Materials->size()) return DefaultRenderMaterial();
  return (*Materials)[size_t(I)];
}

bool FPathTracerScene::Intersect(const FVec3f& O, const FVec3f& D, float TFar, FRayHit& Out) const {
  RTCIntersectContext Context;
  rtcInitIntersectContext(&Context);
  RTCRayHit RH;
  RH.ray = MakeEmbreeRay(O, D, TFar);
  // Embree leaves the hit untouched on a miss, so the ID must be invalid beforehand for the test
  // below to work.
  RH.hit.geomID = RTC_INVALID_GEOMETRY_ID;
  RH.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
  rtcIntersect1(Scene.Get(), &Context, &RH);
  if (RH.hit.geomID == RTC_INVALID_GEOMETRY_ID) return false;
  // Embree shortens tfar to the hit, measured in lengths of D.
  Out.T = RH.ray.tfar;
  Out.MeshIndex = RH.hit.geomID;
  Out.PrimIndex = RH.hit.primID;
  Out.U = RH.hit.u;
  Out.V = RH.hit.v;
  return true;
}

bool FPathTracerScene::Occluded(const FVec3f& O, const FVec3f& D, float TFar) const {
  RTCIntersectContext Context;
  rtcInitIntersectContext(&Context);
  RTCRay R = MakeEmbreeRay(O, D, TFar);
  rtcOccluded1(Scene.Get(), &Context, &R);
  // Embree marks an occluded ray by setting tfar to minus infinity. Materials play no part here: a
  // translucent mesh blocks the ray as well.
  return R.tfar < 0.0f;
}

FSurfacePoint FPathTracerScene::Interpolate(const FRayHit& Hit, const FVec3f& RayDirection) const {
  const FRenderMesh& M = (*Meshes)[Hit.MeshIndex];
  const uint32 I0 = M.Indices[3 * size_t(Hit.PrimIndex)];
  const uint32 I1 = M.Indices[3 * size_t(Hit.PrimIndex) + 1];
  const uint32 I2 = M.Indices[3 * size_t(Hit.PrimIndex) + 2];
  const float U = Hit.U, V = Hit.V;
  const FVec3f& P0 = M.Positions[I0];
  const FVec3f& P1 = M.Positions[I1];
  const FVec3f& P2 = M.Positions[I2];

  FSurfacePoint S;
  S.MeshIndex = Hit.MeshIndex;
  S.Position = Barycentric(P0, P1, P2, U, V);
  const FVec3f E1 = P1 - P0, E2 = P2 - P0;
  FVec3f Ng = Normalize(Cross(E1, E2));
  // A triangle without area has no normal of its own, so the direction back along the ray stands
  // in.
  if (Length(Ng) == 0.0f) Ng = -Normalize(RayDirection);

  const size_t N = M.Positions.size();
  FVec3f Ns = Ng;
  bool bSmooth = false;
  if (M.Normals.size() == N) {
    const FVec3f Interp = Normalize(Barycentric(M.Normals[I0], M.Normals[I1], M.Normals[I2], U, V));
    if (Length(Interp) > 0.0f) {
      Ns = Interp;
      bSmooth = true;
      // Vertex normals outrank the winding order. This has to come before the back-face test,
      // which would otherwise depend on how the triangle was wound.
      if (Dot(Ng, Ns) < 0.0f) Ng = -Ng;
    }
  }
  // Stays true for a faceted back face although its normals are turned next, so callers can still
  // tell which side was hit.
  S.bBackFacing = Dot(Ng, RayDirection) > 0.0f;
  if (!bSmooth && S.bBackFacing) {
    // Faceted meshes: the face looks at the ray.
    Ng = -Ng;
    Ns = Ng;
  }
  S.GeometricNormal = Ng;
  S.ShadingNormal = Ns;
  if (M.UV0.size() == N) S.UV = Barycentric(M.UV0[I0], M.UV0[I1], M.UV0[I2], U, V);
  if (M.Colors.size() == N) {
    const float W = 1.0f - U - V;
    const FLinearColor& C0 = M.Colors[I0];
    const FLinearColor& C1 = M.Colors[I1];
    const FLinearColor& C2 = M.Colors[I2];
    S.Color = {C0.R * W + C1.R * U + C2.R * V, C0.G * W + C1.G * U + C2.G * V, C0.B * W + C1.B * U + C2.B * V,
               C0.A * W + C1.A * U + C2.A * V};
  }

  // Tangent: the mesh's own, else the UV gradient of the triangle, else any.
  FVec3f T{};
  if (M.Tangents.size() == N) {
    const FVec4f& T0 = M.Tangents[I0];
    const FVec4f& T1 = M.Tangents[I1];
    const FVec4f& T2 = M.Tangents[I2];
    T = Barycentric(FVec3f{T0.X, T0.Y, T0.Z}, FVec3f{T1.X, T1.Y, T1.Z}, FVec3f{T2.X, T2.Y, T2.Z}, U, V);
    // Taken from the first vertex, because blending signs of +1 and -1 could cancel to nothing.
    S.BitangentSign = T0.W < 0.0f ? -1.0f : 1.0f;
  } else if (M.UV0.size() == N) {
    const FVec2f& A = M.UV0[I0];
    const FVec2f& B = M.UV0[I1];
    const FVec2f& C = M.UV0[I2];
    const float Du1 = B.X - A.X, Dv1 = B.Y - A.Y, Du2 = C.X - A.X, Dv2 = C.Y - A.Y;
    // Twice the signed UV area of the triangle. UVs (0,0), (1,0), (0,1) give 1, so T is E1 and Bt
    // is E2; UVs that collapse to a line give about 0 and leave T zero for the fallback below.
    const float Det = Du1 * Dv2 - Du2 * Dv1;
    if (std::fabs(Det) > 1e-12f) {
      T = (E1 * Dv2 - E2 * Dv1) * (1.0f / Det);
      const FVec3f Bt = (E2 * Du1 - E1 * Du2) * (1.0f / Det);
      S.BitangentSign = Dot(Cross(Ns, T), Bt) < 0.0f ? -1.0f : 1.0f;
    }
  }
  // Removes the part along the normal so that the two are perpendicular. If nothing remains, any
  // axis of a frame around the normal serves.
  T = Normalize(T - Ns * Dot(T, Ns));
  if (Length(T) == 0.0f) T = FFrame::FromNormal(Ns).T;
  S.Tangent = T;
  return S;
}

}  // namespace kelvo::renderer::pathtracer
