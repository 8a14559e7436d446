#include "engine/renderer/raster/OcclusionFilter.h"

#include <algorithm>
#include <cmath>

#include "engine/tasks/ParallelFor.h"

namespace kelvo::renderer::raster {
namespace {

// Steps of the a-trous passes: a 3 x 3 kernel with holes, 15 pixels across after three.
constexpr int32 kSteps[] = {1, 2, 4};
constexpr int32 kRadius = 1;
constexpr float kKernel[2 * kRadius + 1] = {0.25f, 0.5f, 0.25f};
// How far off a pixel's tangent plane a neighbour may lie, as a share of its
// distance from the eye per pixel of step (its normal's weight is the cosine
// between the normals to the 32nd power).
constexpr float kPlaneTolerance = 0.004f;

void Pass(const FOcclusionPixel* L, const FVec3f& Eye, float Reach, int32 W, int32 H, int32 Step,
          const std::vector<float>& In, std::vector<float>& Out) {
  const float InvReach2 = 1.0f / std::max(Reach * Reach, 1e-12f);
  tasks::ParallelForChunks(size_t(H), 8, [&](size_t Y0, size_t Y1) {
    for (int32 Y = int32(Y0); Y < int32(Y1); ++Y)
      for (int32 X = 0; X < W; ++X) {
        const size_t P = size_t(Y) * W + X;
        if (!L[P].Guide) {
          Out[P] = In[P];
          continue;
        }
        // Where every tap agrees (most of an open ground or an unshadowed
        // surface sees everything) there is nothing to smooth.
        bool bFlat = true;
        for (int32 J = -kRadius; J <= kRadius && bFlat; ++J) {
          const int32 QY = std::clamp(Y + J * Step, 0, H - 1);
          for (int32 I = -kRadius; I <= kRadius; ++I)
            if (In[size_t(QY) * W + std::clamp(X + I * Step, 0, W - 1)] != In[P]) {
              bFlat = false;
              break;
            }
        }
        if (bFlat) {
          Out[P] = In[P];
          continue;
        }
        const FVec3f Pp = L[P].GuidePosition(), Np = L[P].GuideNormal();
        const float InvTolerance = 1.0f / (kPlaneTolerance * float(Step) * std::max(Length(Pp - Eye), 1e-3f));
        float Sum = 0.0f, Weights = 0.0f;
        for (int32 J = -kRadius; J <= kRadius; ++J) {
          const int32 QY = Y + J * Step;
          if (QY < 0 || QY >= H) continue;
          for (int32 I = -kRadius; I <= kRadius; ++I) {
            const int32 QX = X + I * Step;
            if (QX < 0 || QX >= W) continue;
            const size_t Q = size_t(QY) * W + QX;
            const FOcclusionPixel& Near = L[Q];
            if (Near.Guide != 1) continue;
            const FVec3f Apart = Near.GuidePosition() - Pp;
            const float Plane = std::fabs(Dot(Apart, Np)) * InvTolerance;
            const float Far = Dot(Apart, Apart) * InvReach2;
            if (Plane >= 3.0f || Far >= 3.0f) continue;
            float Facing = Dot(Near.GuideNormal(), Np);
            if (Facing <= 0.0f) continue;
            Facing *= Facing, Facing *= Facing, Facing *= Facing, Facing *= Facing, Facing *= Facing;  // ^32
            // Falls smoothly to nothing at three tolerances off the plane and at the reach's root of three.
            const float A = 1.0f - Plane * (1.0f / 3.0f), B = 1.0f - Far * (1.0f / 3.0f);
            const float Wt = kKernel[I + kRadius] * kKernel[J + kRadius] * (A * A) * (B * B) * Facing;
            Sum += Wt * In[Q];
            Weights += Wt;
          }
        }
        Out[P] = Weights > 0.0f ? Sum / Weights : In[P];
      }
  });
}

}  // namespace

std::vector<float> FilterVisibility(const FOcclusionPixel* L, const FVec3f& Eye, float Reach, int32 W, int32 H) {
  const size_t N = size_t(W) * size_t(H);
  std::vector<float> A(N), B(N);
  for (size_t P = 0; P < N; ++P) A[P] = L[P].Visibility;
  for (int32 Step : kSteps) {
    Pass(L, Eye, Reach, W, H, Step, A, B);
    A.swap(B);
  }
  return A;
}

void ComposeFiltered(const FFrame& Fr, const FOcclusionLayers& Layers, FRenderedImage& Out) {
  const int32 W = Fr.Proj.Width, H = Fr.Proj.Height;
  const FOcclusionPixel* L = Layers.Pixels.get();
  const std::vector<float> V =
      FilterVisibility(L, Fr.Proj.LensPosition(), kFilterReachShare * Fr.Lighting.SceneScale, W, H);
  const bool bShadowOut = !Out.ShadowOpacity.empty();
  tasks::ParallelForChunks(size_t(W) * H, 16384, [&](size_t Begin, size_t End) {
    for (size_t P = Begin; P < End; ++P) {
      const float S = std::clamp(V[P], 0.0f, 1.0f);
      FLinearColor& C = Out.Pixels[P];
      C = {C.R + L[P].Open[0] * S, C.G + L[P].Open[1] * S, C.B + L[P].Open[2] * S, 1.0f};
      if (bShadowOut) Out.ShadowOpacity[P] = L[P].GroundCover * (1.0f - S);
    }
  });
}

}  // namespace kelvo::renderer::raster
