#include "engine/renderer/raster/ShadowBVH.h"

#include <cmath>
#include <limits>

#include "engine/renderer/EmbreeHandles.h"

namespace kelvo::renderer {

struct FShadowBVH::FEmbree {
  FEmbreeDevice Device;
  FEmbreeScene Scene;
};

namespace {

bool IsFinite(const FVec3f& V) { return std::isfinite(V.X) && std::isfinite(V.Y) && std::isfinite(V.Z); }

// Embree hands the filter the context it was given: ours carries the caller's filter.
struct FFilterContext {
  RTCIntersectContext Base;
  const FShadowBVH::FHitFilter* Filter = nullptr;
  const std::vector<uint32>* Ids = nullptr;
};

void FilterHit(const RTCFilterFunctionNArguments* Args) {
  const auto* Context = reinterpret_cast<const FFilterContext*>(Args->context);
  for (unsigned int I = 0; I < Args->N; ++I) {
    if (Args->valid[I] == 0) continue;
    const unsigned int Prim = RTCHitN_primID(Args->hit, Args->N, I);
    const float U = RTCHitN_u(Args->hit, Args->N, I), V = RTCHitN_v(Args->hit, Args->N, I);
    if (Prim < Context->Ids->size() && !(*Context->Filter)((*Context->Ids)[Prim], U, V)) Args->valid[I] = 0;
  }
}

}  // namespace

FShadowBVH::FShadowBVH() = default;
FShadowBVH::FShadowBVH(FShadowBVH&&) noexcept = default;
FShadowBVH& FShadowBVH::operator=(FShadowBVH&&) noexcept = default;
FShadowBVH::~FShadowBVH() = default;

FShadowBVH::FShadowBVH(const std::vector<FTriangle>& Triangles) {
  std::vector<const FTriangle*> Kept;
  Kept.reserve(Triangles.size());
  for (const FTriangle& T : Triangles)
    if (IsFinite(T.V0) && IsFinite(T.V0 + T.E1) && IsFinite(T.V0 + T.E2)) Kept.push_back(&T);
  if (Kept.empty()) return;

  auto Built = std::make_unique<FEmbree>();
  Built->Device = FEmbreeDevice(rtcNewDevice(nullptr));
  if (!Built->Device) return;
  FEmbreeGeometry Geometry(rtcNewGeometry(Built->Device.Get(), RTC_GEOMETRY_TYPE_TRIANGLE));
  if (!Geometry) return;
  auto* V = static_cast<float*>(rtcSetNewGeometryBuffer(Geometry.Get(), RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                                        3 * sizeof(float), 3 * Kept.size()));
  auto* I = static_cast<uint32*>(rtcSetNewGeometryBuffer(Geometry.Get(), RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3,
                                                         3 * sizeof(uint32), Kept.size()));
  if (!V || !I) return;
  Ids.reserve(Kept.size());
  for (size_t T = 0; T < Kept.size(); ++T) {
    const FTriangle& Tri = *Kept[T];
    const FVec3f P[3] = {Tri.V0, Tri.V0 + Tri.E1, Tri.V0 + Tri.E2};
    for (int C = 0; C < 3; ++C) {
      V[9 * T + 3 * C] = P[C].X;
      V[9 * T + 3 * C + 1] = P[C].Y;
      V[9 * T + 3 * C + 2] = P[C].Z;
      I[3 * T + C] = uint32(3 * T + C);
    }
    Ids.push_back(Tri.Id);
  }
  rtcCommitGeometry(Geometry.Get());
  Built->Scene = FEmbreeScene(rtcNewScene(Built->Device.Get()));
  if (!Built->Scene) {
    Ids.clear();
    return;
  }
  rtcSetSceneFlags(Built->Scene.Get(), RTC_SCENE_FLAG_CONTEXT_FILTER_FUNCTION);
  // A still traces a few rays per pixel over four passes: the quicker build
  // pays for its somewhat slower traversal.
  rtcSetSceneBuildQuality(Built->Scene.Get(), RTC_BUILD_QUALITY_LOW);
  rtcAttachGeometry(Built->Scene.Get(), Geometry.Get());
  rtcCommitScene(Built->Scene.Get());
  Embree = std::move(Built);
}

bool FShadowBVH::Occluded(const FVec3f& O, const FVec3f& D, float MaxT, const FHitFilter* Filter) const {
  if (!Embree || !(MaxT > 0.0f) || !IsFinite(O) || !IsFinite(D) || !(Dot(D, D) > 0.0f)) return false;
  FFilterContext Context;
  rtcInitIntersectContext(&Context.Base);
  if (Filter && *Filter) {
    Context.Filter = Filter;
    Context.Ids = &Ids;
    Context.Base.filter = &FilterHit;
  }
  RTCRay R;
  R.org_x = O.X;
  R.org_y = O.Y;
  R.org_z = O.Z;
  R.dir_x = D.X;
  R.dir_y = D.Y;
  R.dir_z = D.Z;
  R.tnear = 0.0f;
  R.tfar = std::isfinite(MaxT) ? MaxT : std::numeric_limits<float>::infinity();
  R.time = 0.0f;
  R.mask = 0xFFFFFFFFu;
  R.id = 0;
  R.flags = 0;
  rtcOccluded1(Embree->Scene.Get(), &Context.Base, &R);
  return R.tfar < 0.0f;
}

void FShadowBVH::Occluded4(const FVec3f& O, const FVec3f (&D)[4], float MaxT, const FHitFilter* Filter,
                           bool (&Out)[4]) const {
  for (bool& B : Out) B = false;
  if (!Embree || !(MaxT > 0.0f) || !IsFinite(O)) return;
  FFilterContext Context;
  rtcInitIntersectContext(&Context.Base);
  if (Filter && *Filter) {
    Context.Filter = Filter;
    Context.Ids = &Ids;
    Context.Base.filter = &FilterHit;
  }
  alignas(16) int Valid[4];
  alignas(16) RTCRay4 R;
  for (int K = 0; K < 4; ++K) {
    Valid[K] = IsFinite(D[K]) && Dot(D[K], D[K]) > 0.0f ? -1 : 0;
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
