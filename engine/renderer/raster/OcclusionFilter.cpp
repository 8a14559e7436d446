#include "engine/renderer/raster/OcclusionFilter.h"

#include <algorithm>
#include <cmath>

#include "engine/tasks/ParallelFor.h"

namespace kelvo::renderer::raster {
namespace {

// Steps of the a-trous passes: a 5 x 5 kernel with holes, 17 pixels across after three.
constexpr int32 kSteps[] = {1, 2, 4};
constexpr float kKernel[5] = {1.0f / 16, 1.0f / 4, 3.0f / 8, 1.0f / 4, 1.0f / 16};
// How far off a pixel's tangent plane a neighbour may lie, as a share of its
// distance from the eye per pixel of step, and how alike the normals must be.
constexpr float kPlaneTolerance = 0.004f;
constexpr float kNormalPower = 32.0f;

void Pass(const FOcclusionLayers& L, const FVec3f& Eye, float Reach, int32 W, int32 H, int32 Step,
          const std::vector<float>& In, std::vector<float>& Out) {
  const float InvReach2 = 1.0f / std::max(Reach * Reach, 1e-12f);
  tasks::ParallelForChunks(size_t(H), 8, [&](size_t Y0, size_t Y1) {
    for (int32 Y = int32(Y0); Y < int32(Y1); ++Y)
      for (int32 X = 0; X < W; ++X) {
        const size_t P = size_t(Y) * W + X;
        if (!L.bGuided[P]) {
          Out[P] = In[P];
          continue;
        }
        const FVec3f Pp = L.Position[P], Np = L.Normal[P];
        const float Tolerance = kPlaneTolerance * float(Step) * std::max(Length(Pp - Eye), 1e-3f);
        float Sum = 0.0f, Weights = 0.0f;
        for (int32 J = -2; J <= 2; ++J) {
          const int32 QY = Y + J * Step;
          if (QY < 0 || QY >= H) continue;
          for (int32 I = -2; I <= 2; ++I) {
            const int32 QX = X + I * Step;
            if (QX < 0 || QX >= W) continue;
            const size_t Q = size_t(QY) * W + QX;
            if (L.bGuided[Q] != 1) continue;
            const FVec3f Apart = L.Position[Q] - Pp;
            const float Plane = std::fabs(Dot(Apart, Np)) / Tolerance;
            const float Far = Dot(Apart, Apart) * InvReach2;
            if (Plane >= 4.0f || Far >= 9.0f) continue;
            const float Facing = Dot(L.Normal[Q], Np);
            if (Facing <= 0.0f) continue;
            const float Wt = kKernel[I + 2] * kKernel[J + 2] * std::exp(-Plane * Plane - Far) *
                             std::pow(Facing, kNormalPower);
            Sum += Wt * In[Q];
            Weights += Wt;
          }
        }
        Out[P] = Weights > 0.0f ? Sum / Weights : In[P];
      }
  });
}

}  // namespace

FOcclusionLayers::FOcclusionLayers(size_t N)
    : Rest(N, FLinearColor(0, 0, 0, 1)),
      Open(N, FLinearColor(0, 0, 0, 1)),
      Visibility(N, 1.0f),
      GroundCover(N, 0.0f),
      Position(N),
      Normal(N),
      bGuided(N, 0) {}

std::vector<float> FilterVisibility(const FOcclusionLayers& L, const FVec3f& Eye, float Reach, int32 W, int32 H) {
  std::vector<float> A = L.Visibility, B(A.size());
  for (int32 Step : kSteps) {
    Pass(L, Eye, Reach, W, H, Step, A, B);
    A.swap(B);
  }
  return A;
}

void ComposeFiltered(const FFrame& Fr, const FOcclusionLayers& L, FRenderedImage& Out) {
  const int32 W = Fr.Proj.Width, H = Fr.Proj.Height;
  const std::vector<float> V = FilterVisibility(L, Fr.Proj.LensPosition(), kFilterReachShare * Fr.Lighting.SceneScale, W, H);
  const bool bShadowOut = !Out.ShadowOpacity.empty();
  tasks::ParallelForChunks(size_t(W) * H, 16384, [&](size_t Begin, size_t End) {
    for (size_t P = Begin; P < End; ++P) {
      const float S = std::clamp(V[P], 0.0f, 1.0f);
      const FLinearColor &R = L.Rest[P], &O = L.Open[P];
      Out.Pixels[P] = {R.R + O.R * S, R.G + O.G * S, R.B + O.B * S, 1.0f};
      if (bShadowOut) Out.ShadowOpacity[P] = L.GroundCover[P] * (1.0f - S);
    }
  });
}

}  // namespace kelvo::renderer::raster
