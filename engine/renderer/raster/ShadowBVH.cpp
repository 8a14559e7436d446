#include "engine/renderer/raster/ShadowBVH.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/renderer/EmbreeHandles.h"
#include "engine/renderer/EmbreeRay.h"

namespace kelvo::renderer {

struct FShadowBVH::FEmbree {
  FEmbreeDevice Device;
  FEmbreeScene Scene;
  // By Embree's geometry id: the mesh it came from, and the mesh's triangle of
  // each primitive when some triangles were left out (empty: the same index).
  std::vector<uint32> MeshOf;
  std::vector<std::vector<uint32>> TriOf;
  FVec3f Lo, Hi;  // the scene's bounds, a little widened
};

namespace {

static_assert(sizeof(FVec3f) == 3 * sizeof(float), "positions are copied as Embree's FLOAT3");

// Embree hands the filter the context it was given: ours carries the caller's filter.
struct FFilterContext {
  // Must stay the first member: Embree passes back a pointer to it, and FilterHit casts that to
  // the whole struct.
  RTCIntersectContext Base;
  const FShadowBVH::FHitFilter* Filter = nullptr;
  const std::vector<uint32>* MeshOf = nullptr;
  const std::vector<std::vector<uint32>>* TriOf = nullptr;
};

// Receives candidate hits in packets of N. Clearing a valid entry discards that hit and lets the
// ray travel on; leaving it set makes the hit count as a blocker.
void FilterHit(const RTCFilterFunctionNArguments* Args) {
  const auto* Context = reinterpret_cast<const FFilterContext*>(Args->context);
  for (unsigned int I = 0; I < Args->N; ++I) {
    if (Args->valid[I] == 0) continue;
    const unsigned int Geom = RTCHitN_geomID(Args->hit, Args->N, I);
    unsigned int Prim = RTCHitN_primID(Args->hit, Args->N, I);
    if (Geom >= Context->MeshOf->size()) continue;
    const std::vector<uint32>& Tris = (*Context->TriOf)[Geom];
    // If triangle 1 of 4 was left out, Tris is {0, 2, 3} and Embree's primitive 1 is the mesh's
    // triangle 2.
    if (!Tris.empty()) Prim = Prim < Tris.size() ? Tris[Prim] : Prim;
    const float U = RTCHitN_u(Args->hit, Args->N, I), V = RTCHitN_v(Args->hit, Args->N, I);
    if (!(*Context->Filter)((*Context->MeshOf)[Geom], Prim, U, V)) Args->valid[I] = 0;
  }
}

// Whether the segment O + t D, 0 < t < MaxT, may touch the box: rays that
// cannot are not handed to Embree at all (most of a ground's rays, far from the model).
bool MayTouch(const FVec3f& O, const FVec3f& D, float MaxT, const FVec3f& Lo, const FVec3f& Hi) {
  // Narrows [0, MaxT] to the span in which the ray is between both planes of each axis. A ray from
  // x = -5 along +x enters a box of [-1, 1] at t = 4; with MaxT 3 the span is empty and the answer
  // is false.
  float T0 = 0.0f, T1 = MaxT;
  const float Os[3] = {O.X, O.Y, O.Z}, Ds[3] = {D.X, D.Y, D.Z}, Los[3] = {Lo.X, Lo.Y, Lo.Z},
              His[3] = {Hi.X, Hi.Y, Hi.Z};
  for (int A = 0; A < 3; ++A) {
    // A ray parallel to the planes is between them all along or never; dividing would give
    // infinities or NaN.
    if (std::fabs(Ds[A]) < 1e-20f) {
      if (Os[A] < Los[A] || Os[A] > His[A]) return false;
      continue;
    }
    const float Inv = 1.0f / Ds[A];
    float Near = (Los[A] - Os[A]) * Inv, Far = (His[A] - Os[A]) * Inv;
    if (Near > Far) std::swap(Near, Far);
    T0 = std::max(T0, Near);
    T1 = std::min(T1, Far);
    if (!(T0 <= T1)) return false;
  }
  return true;
}

// One Embree device for every casters' BVH of the process: a device of its
// own per build started Embree's worker threads and allocator afresh each
// time, which spun for about a quarter of a still's time on some models.
// Embree devices are thread-safe; every BVH holds its own reference.
RTCDevice SharedDevice() {
  static const FEmbreeDevice Device(rtcNewDevice(nullptr));
  return Device.Get();
}

void InitContext(FFilterContext& Context, const FShadowBVH::FHitFilter* Filter, const std::vector<uint32>& MeshOf,
                 const std::vector<std::vector<uint32>>& TriOf) {
  rtcInitIntersectContext(&Context.Base);
  // A pointer to an empty function counts as no filter; Base.filter then stays null and every hit
  // blocks.
  if (!Filter || !*Filter) return;
  Context.Filter = Filter;
  Context.MeshOf = &MeshOf;
  Context.TriOf = &TriOf;
  Context.Base.filter = &FilterHit;
}

}  // namespace

// Defined here because destroying the unique_ptr needs FEmbree complete, and the header only
// declares it.
FShadowBVH::FShadowBVH() = default;
FShadowBVH::FShadowBVH(FShadowBVH&&) noexcept = default;
FShadowBVH& FShadowBVH::operator=(FShadowBVH&&) noexcept = default;
FShadowBVH::~FShadowBVH() = default;

FShadowBVH::FShadowBVH(std::span<const FMesh> Meshes) {
  auto Built = std::make_unique<FEmbree>();
  RTCDevice Shared = SharedDevice();
  if (!Shared) return;
  rtcRetainDevice(Shared);
  Built->Device = FEmbreeDevice(Shared);
  Built->Scene = FEmbreeScene(rtcNewScene(Built->Device.Get()));
  if (!Built->Scene) return;
  // A still traces a few rays per pixel over a few passes: the quicker build
  // (about a fifth of the time on a million triangles) pays for its somewhat
  // slower traversal. The mesh's own quality counts, not only the scene's.
  constexpr RTCBuildQuality kQuality = RTC_BUILD_QUALITY_LOW;
  for (size_t MI = 0; MI < Meshes.size(); ++MI) {
    const FMesh& M = Meshes[MI];
    const size_t NV = M.Positions.size(), NT = M.Indices.size() / 3;
    if (NV == 0 || NT == 0 || NV > size_t(UINT32_MAX)) continue;
    auto Valid = [&](size_t T) {
      const uint32* I = &M.Indices[T * 3];
      return I[0] < NV && I[1] < NV && I[2] < NV && IsFinite(M.Positions[I[0]]) && IsFinite(M.Positions[I[1]]) &&
             IsFinite(M.Positions[I[2]]);
    };
    size_t NumKept = 0;
    for (size_t T = 0; T < NT; ++T) NumKept += Valid(T) ? 1 : 0;
    std::vector<uint32> Kept;  // the kept triangles, listed only when some are left out
    if (NumKept != NT) {
      Kept.reserve(NumKept);
      for (size_t T = 0; T < NT; ++T)
        if (Valid(T)) Kept.push_back(uint32(T));
    }
    if (NumKept == 0) continue;
    FEmbreeGeometry Geometry(rtcNewGeometry(Built->Device.Get(), RTC_GEOMETRY_TYPE_TRIANGLE));
    if (!Geometry) return;
    auto* V = static_cast<FVec3f*>(
        rtcSetNewGeometryBuffer(Geometry.Get(), RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, sizeof(FVec3f), NV));
    auto* I = static_cast<uint32*>(rtcSetNewGeometryBuffer(Geometry.Get(), RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3,
                                                           3 * sizeof(uint32), NumKept));
    if (!V || !I) return;
    std::copy(M.Positions.begin(), M.Positions.end(), V);
    if (Kept.empty()) {
      std::copy(M.Indices.begin(), M.Indices.begin() + std::ptrdiff_t(NT * 3), I);
    } else {
      for (size_t K = 0; K < Kept.size(); ++K) std::copy_n(&M.Indices[size_t(Kept[K]) * 3], 3, I + 3 * K);
    }
    rtcSetGeometryBuildQuality(Geometry.Get(), kQuality);
    rtcCommitGeometry(Geometry.Get());
    rtcAttachGeometryByID(Built->Scene.Get(), Geometry.Get(), unsigned(Built->MeshOf.size()));
    Built->MeshOf.push_back(uint32(MI));
    Built->TriOf.push_back(std::move(Kept));
  }
  if (Built->MeshOf.empty()) return;
  rtcSetSceneFlags(Built->Scene.Get(), RTC_SCENE_FLAG_CONTEXT_FILTER_FUNCTION);
  rtcSetSceneBuildQuality(Built->Scene.Get(), kQuality);
  rtcCommitScene(Built->Scene.Get());
  RTCBounds B;
  rtcGetSceneBounds(Built->Scene.Get(), &B);
  const FVec3f Lo{B.lower_x, B.lower_y, B.lower_z}, Hi{B.upper_x, B.upper_y, B.upper_z};
  constexpr float Inf = std::numeric_limits<float>::infinity();
  const FVec3f Pad = (Hi - Lo) * 1e-4f + FVec3f{1e-3f, 1e-3f, 1e-3f};
  const bool bBounded = IsFinite(Lo) && IsFinite(Hi) && IsFinite(Pad);
  Built->Lo = bBounded ? Lo - Pad : FVec3f{-Inf, -Inf, -Inf};
  Built->Hi = bBounded ? Hi + Pad : FVec3f{Inf, Inf, Inf};
  Embree = std::move(Built);
}

bool FShadowBVH::Bounds(FVec3f& OutLo, FVec3f& OutHi) const {
  if (!Embree) return false;
  OutLo = Embree->Lo;
  OutHi = Embree->Hi;
  return true;
}

bool FShadowBVH::Occluded(const FVec3f& O, const FVec3f& D, float MaxT, const FHitFilter* Filter) const {
  // The negated comparisons also turn away NaN.
  if (!Embree || !(MaxT > 0.0f) || !IsFinite(O) || !IsFinite(D) || !(Dot(D, D) > 0.0f)) return false;
  if (!MayTouch(O, D, MaxT, Embree->Lo, Embree->Hi)) return false;
  FFilterContext Context;
  InitContext(Context, Filter, Embree->MeshOf, Embree->TriOf);
  RTCRay R = MakeEmbreeRay(O, D, std::isfinite(MaxT) ? MaxT : std::numeric_limits<float>::infinity());
  rtcOccluded1(Embree->Scene.Get(), &Context.Base, &R);
  // Embree sets tfar to minus infinity on an occluded ray and otherwise leaves it as it was.
  return R.tfar < 0.0f;
}

void FShadowBVH::Occluded4(const FVec3f& O, const FVec3f (&D)[4], float MaxT, const FHitFilter* Filter,
                           bool (&Out)[4]) const {
  for (bool& B : Out) B = false;
  if (!Embree || !(MaxT > 0.0f) || !IsFinite(O)) return;
  alignas(16) int Valid[4];
  bool bAny = false;
  for (int K = 0; K < 4; ++K) {
    // Embree's lane mask: -1 traces the ray, 0 leaves it alone.
    Valid[K] = IsFinite(D[K]) && Dot(D[K], D[K]) > 0.0f && MayTouch(O, D[K], MaxT, Embree->Lo, Embree->Hi) ? -1 : 0;
    bAny |= Valid[K] != 0;
  }
  if (!bAny) return;
  FFilterContext Context;
  InitContext(Context, Filter, Embree->MeshOf, Embree->TriOf);
  alignas(16) RTCRay4 R;
  for (int K = 0; K < 4; ++K) {
    R.org_x[K] = O.X;
    R.org_y[K] = O.Y;
    R.org_z[K] = O.Z;
    R.dir_x[K] = D[K].X;
    R.dir_y[K] = D[K].Y;
    R.dir_z[K] = D[K].Z;
    R.tnear[K] = 0.0f;
    R.tfar[K] = std::isfinite(MaxT) ? MaxT : std::numeric_limits<float>::infinity();
    R.time[K] = 0.0f;
    R.mask[K] = 0xFFFFFFFFu;
    R.id[K] = 0;
    R.flags[K] = 0;
  }
  rtcOccluded4(Valid, Embree->Scene.Get(), &Context.Base, &R);
  for (int K = 0; K < 4; ++K) Out[K] = Valid[K] != 0 && R.tfar[K] < 0.0f;
}

}  // namespace kelvo::renderer
