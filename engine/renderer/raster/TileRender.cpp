#include "engine/renderer/raster/TileRender.h"

#include <algorithm>
#include <cmath>

#include "engine/renderer/Backdrop.h"
#include "engine/renderer/Environment.h"
#include "engine/renderer/raster/MaterialEval.h"
#include "engine/renderer/raster/MeshPrep.h"
#include "engine/renderer/raster/Occlusion.h"
#include "engine/renderer/raster/OcclusionFilter.h"

namespace kelvo::renderer::raster {

namespace {

// Pixel coordinates become -1 to 1, with y flipped so that up is positive. Before normalising, the
// direction is the pixel's point on the focus plane minus the lens point; with the lens point at
// the centre Z cancels out and a pinhole ray remains.
FVec3f CameraRay(const FProjection& P, float SX, float SY) {
  if (P.bOrtho) return P.F;
  const float NX = (SX / P.Width) * 2.0f - 1.0f, NY = 1.0f - (SY / P.Height) * 2.0f;
  // From the lens point through the pixel's point of the focus plane.
  const float Z = P.FocusDistance;
  return Normalize(P.F * Z + P.R * ((NX / P.ScaleX - P.LensX / Z) * Z) + P.U * ((NY / P.ScaleY - P.LensY / Z) * Z));
}

// Orthographic rays are parallel, so the pixel moves the origin across the view plane instead of
// turning the direction.
FVec3f CameraRayOrigin(const FProjection& P, float SX, float SY) {
  if (!P.bOrtho) return P.LensPosition();
  const float NX = (SX / P.Width) * 2.0f - 1.0f, NY = 1.0f - (SY / P.Height) * 2.0f;
  return P.Eye + P.R * (NX / P.ScaleX) + P.U * (NY / P.ScaleY);
}

FLinearColor Lerp(const FLinearColor& A, const FLinearColor& B, float T) {
  return {A.R + (B.R - A.R) * T, A.G + (B.G - A.G) * T, A.B + (B.B - A.B) * T, 1.0f};
}

FLinearColor Scaled(const FLinearColor& C, float S) { return {C.R * S, C.G * S, C.B * S, 1.0f}; }

FLinearColor Sum(const FLinearColor& A, const FLinearColor& B) { return {A.R + B.R, A.G + B.G, A.B + B.B, 1.0f}; }

// One sample's light in the parts the occlusion filter keeps apart.
struct FSampleLight {
  FLinearColor Rest{0, 0, 0, 1}, Open{0, 0, 0, 1};
  float Visibility = 1.0f;
};

// What the camera sees where it meets no mesh: the environment, projected
// onto the backdrop when there is one; the ground's light passes as open
// light with its contact shadow's share as the visibility. The projected
// colour changes little across a pixel: it is looked up once, at the pixel's
// centre, and the environment's shadow rays are traced once, from the
// pixel's first point on the ground; each sample traces its own rays to the
// lights. bOutGround and OutPoint tell where the sample met the ground.
class FPixelBackground {
 public:
  FPixelBackground(const FFrame& Fr, int32 PX, int32 PY) : Fr(Fr), PX(PX), PY(PY) {}

  FSampleLight Sample(int32 Index, float SX, float SY, bool& bOutGround, FVec3f& OutPoint) {
    const FRenderScene& Scene = *Fr.Scene;
    bOutGround = false;
    FSampleLight Light;
    const FVec3f Dir = CameraRay(Fr.Proj, SX, SY);
    FBackdropHit Hit;
    if (!IntersectBackdrop(Scene.Backdrop, CameraRayOrigin(Fr.Proj, SX, SY), Dir, Hit)) {
      Light.Rest = SampleEnvironment(Scene.Environment, Dir);
      return Light;
    }
    const FLinearColor C = Colour(Hit);
    if (!Hit.bGround) {
      Light.Rest = C;
      return Light;
    }
    bOutGround = true;
    OutPoint = Hit.Position;
    // The environment's rays once for the pixel, from its first point on the ground.
    if (!bSkyTraced) {
      bSkyTraced = true;
      Sky = TraceGroundSky(Fr, Hit.Position, MakePixelSeed(Fr, PX, PY));
    }
    const FGroundLight Ground = GroundLightShare(Fr, Hit.Position, Sky, Fr.LightJitter[size_t(Index)]);
    Light.Open = Scaled(C, Ground.EnvironmentWeight);
    Light.Visibility = Ground.EnvironmentArrives;
    Light.Rest = Scaled(C, Ground.LightsArrive);
    return Light;
  }

 private:
  // The backdrop's colour at the pixel's centre, on the ground or (apart) off
  // it, so that a pixel across the ground's edge keeps both; where the centre
  // is on the other part, the sample's own point.
  FLinearColor Colour(const FBackdropHit& SampleHit) {
    const FRenderScene& Scene = *Fr.Scene;
    const int32 Part = SampleHit.bGround ? 1 : 0;
    if (!bTried) {
      bTried = true;
      const float CX = float(PX) + 0.5f, CY = float(PY) + 0.5f;
      const FVec3f Dir = CameraRay(Fr.Proj, CX, CY);
      FBackdropHit Hit;
      if (IntersectBackdrop(Scene.Backdrop, CameraRayOrigin(Fr.Proj, CX, CY), Dir, Hit)) {
        CentrePart = Hit.bGround ? 1 : 0;
        Centre = SampleEnvironment(Scene.Environment, BackdropLookupDirection(Scene.Backdrop, Hit.Position));
      }
    }
    if (Part == CentrePart) return Centre;
    return SampleEnvironment(Scene.Environment, BackdropLookupDirection(Scene.Backdrop, SampleHit.Position));
  }

  const FFrame& Fr;
  int32 PX, PY;
  bool bTried = false, bSkyTraced = false;
  FGroundSky Sky;
  int32 CentrePart = -1;  // 1: the centre is on the ground, 0: off it, -1: on no backdrop
  FLinearColor Centre{0, 0, 0, 1};
};

// Everything the material needs at a screen point of a drawn triangle; false off the triangle's plane.
bool SurfaceInputsAt(const FFrame& Fr, const FDrawTri& T, float SX, float SY, FSurfaceInputs& In) {
  const FMeshFrame& MF = Fr.Meshes[T.Mesh];
  const FRenderMesh& M = *MF.Mesh;
  const uint32* Idx = &M.Indices[size_t(T.Tri) * 3];
  FVec3f B;
  // On false, In is not filled in and must not be used; the callers drop the sample or paint it
  // black.
  if (!MeshWeights(Fr, T, ScreenWeights(T, SX, SY), B)) return false;
  In.Position = Interp(M.Positions, Idx, B);
  In.View = Fr.Proj.bOrtho ? -Fr.Proj.F : Normalize(Fr.Proj.LensPosition() - In.Position);
  FVec3f Geo = FaceNormal(M, T.Tri);
  // A usable normal has length 1, so a squared length under 0.5 marks a degenerate one: the face
  // normal falls back to the view direction, the shading normal to the face normal.
  if (Dot(Geo, Geo) < 0.5f) Geo = In.View;
  FVec3f N = MF.bHasNormals ? Normalize(Interp(M.Normals, Idx, B)) : Geo;
  if (Dot(N, N) < 0.5f) N = Geo;
  if (Dot(Geo, In.View) < 0.0f) {  // the back of a two-sided surface
    Geo = -Geo;
    N = -N;
  }
  In.GeoNormal = Geo;
  In.Normal = N;
  In.Tangent = MF.Tangents ? Interp(*MF.Tangents, Idx, B) : FVec4f{};
  In.VertexColor = MF.bHasColors ? Interp(M.Colors, Idx, B) : FLinearColor(1, 1, 1, 1);
  if (MF.bHasUV) {
    In.UV = Interp(M.UV0, Idx, B);
    FVec3f BX, BY;
    // The UV derivatives come from the same triangle's plane one pixel to the right and one down,
    // extrapolated past its edges if need be. Where no weights exist there, the derivative becomes
    // zero.
    const bool bX = MeshWeights(Fr, T, ScreenWeights(T, SX + 1.0f, SY), BX);
    const bool bY = MeshWeights(Fr, T, ScreenWeights(T, SX, SY + 1.0f), BY);
    const FVec2f UX = bX ? Interp(M.UV0, Idx, BX) : In.UV, UY = bY ? Interp(M.UV0, Idx, BY) : In.UV;
    In.dUVdx = {UX.X - In.UV.X, UX.Y - In.UV.Y};
    In.dUVdy = {UY.X - In.UV.X, UY.Y - In.UV.Y};
  } else {
    In.UV = In.dUVdx = In.dUVdy = {0, 0};
  }
  return true;
}
// Tri indexes the frame's draw triangles, with kNone for background. Depth starts at infinity so
// that any finite hit wins.
struct FVisSample {
  float Depth = std::numeric_limits<float>::infinity();
  uint32 Tri = kNone;
};

FSampleLight Shade(const FFrame& Fr, const FRenderMaterial& M, const FSurfaceInputs& In, int32 PX, int32 PY,
                   int32 Sample) {
  FSurface Surface = EvaluateSurface(M, *Fr.Textures, In);
  Surface.LightSample = Fr.LightJitter[size_t(Sample)];
  FSampleLight Light;
  const FShadedParts Parts = ShadeSurfaceParts(Surface, Fr.Lighting);
  Light.Rest = Parts.Rest;
  Light.Open = Parts.Environment;
  if (Fr.Lighting.Environment && !Surface.bUnlit) {
    const FEnvironmentOpenness Openness = EnvironmentVisibility(Fr, Surface.Position, Surface.GeoNormal, Surface.Normal,
                                                                MakeOcclusionSeed(Fr, PX, PY, Sample));
    // One visibility for the environment's light, which the occlusion filter
    // smooths: the irradiance's and the reflection's, by their shares.
    const float All = Luminance(Parts.Environment), Reflected = Luminance(Parts.EnvironmentSpecular);
    const float Share = All > 0.0f ? std::clamp(Reflected / All, 0.0f, 1.0f) : 0.0f;
    Light.Visibility = (1.0f - Share) * Openness.Diffuse + Share * Openness.Open;
  }
  return Light;
}

// A shaded value the resolve can trust: non-finite or negative light (a
// degenerate normal, a broken texture) would print as a black or white dot.
FLinearColor Sane(const FLinearColor& C) {
  auto F = [](float V) { return std::isfinite(V) ? std::max(V, 0.0f) : 0.0f; };
  return {F(C.R), F(C.G), F(C.B), 1.0f};
}

// Calls Fn(PX, PY, S, SX, SY, Weights) for every sample of the tile's pixels
// [X0, X1) x [Y0, Y1) that the triangle covers; samples 0 .. NS - 1 of each pixel.
template <class F>
void ForEachCoveredSample(const FFrame& Fr, const FDrawTri& T, int32 X0, int32 Y0, int32 X1, int32 Y1, int32 NS,
                          const F& Fn) {
  const int32 W = Fr.Proj.Width, H = Fr.Proj.Height;
  // Limits the loops to the part of the triangle's bounding box inside this tile. Both ends are
  // inclusive, hence X1 - 1; a box outside the tile gives an empty range.
  const int32 BX0 = std::max(X0, PixelIndex(std::min({T.X[0], T.X[1], T.X[2]}), W));
  const int32 BX1 = std::min(X1 - 1, PixelIndex(std::max({T.X[0], T.X[1], T.X[2]}), W));
  const int32 BY0 = std::max(Y0, PixelIndex(std::min({T.Y[0], T.Y[1], T.Y[2]}), H));
  const int32 BY1 = std::min(Y1 - 1, PixelIndex(std::max({T.Y[0], T.Y[1], T.Y[2]}), H));
  for (int32 PY = BY0; PY <= BY1; ++PY)
    for (int32 PX = BX0; PX <= BX1; ++PX)
      for (int32 S = 0; S < NS; ++S) {
        const float SX = PX + Fr.Jitter[S].X, SY = PY + Fr.Jitter[S].Y;
        const FVec3f L = ScreenWeights(T, SX, SY);
        if (Inside(T, L)) Fn(PX, PY, S, SX, SY, L);
      }
}

}  // namespace

void RenderTile(const FFrame& Fr, int32 TileX, int32 TileY, FOcclusionLayers& Layers, FRenderedImage& Out) {
  const int32 X0 = TileX * kTile, Y0 = TileY * kTile;
  const int32 X1 = std::min(X0 + kTile, Fr.Proj.Width), Y1 = std::min(Y0 + kTile, Fr.Proj.Height);
  const int32 TW = X1 - X0;
  const int32 NS = Fr.Samples + 1;  // the last one is the pixel centre, for the stencil only
  const size_t NumPixels = size_t(TW) * (Y1 - Y0);
  std::vector<FVisSample> Vis(NumPixels * NS);
  const size_t Tile = size_t(TileY) * Fr.TilesX + TileX;
  auto At = [&](int32 PX, int32 PY, int32 S) { return (size_t(PY - Y0) * TW + (PX - X0)) * NS + S; };
  const float MinDepth = Fr.Proj.bOrtho ? kNear : kNear * 0.999f;

  // Nearest opaque or masked surface of every sample.
  for (uint32 D : Fr.OpaqueBins[Tile]) {
    const FDrawTri& T = Fr.Tris[D];
    const FMeshFrame& MF = Fr.Meshes[T.Mesh];
    const bool bMasked = MF.Material->BlendMode == EBlendMode::BLEND_Masked;
    ForEachCoveredSample(Fr, T, X0, Y0, X1, Y1, NS,
                         [&](int32 PX, int32 PY, int32 S, float SX, float SY, const FVec3f& L) {
                           FVisSample& V = Vis[At(PX, PY, S)];
                           const float Z = Depth(T, L);
                           if (!(Z < V.Depth) || Z < MinDepth) return;
                           if (bMasked) {
                             FSurfaceInputs In;
                             if (!SurfaceInputsAt(Fr, T, SX, SY, In)) return;
                             if (EvaluateOpacity(*MF.Material, *Fr.Textures, In) < MF.Material->AlphaCutoff) return;
                           }
                           V = {Z, D};
                         });
  }

  // Shade each sample once; the first sample of a pixel also leaves the
  // filter's guide (its point and smooth normal).
  std::vector<FSampleLight> Light(NumPixels * NS);
  std::vector<uint8> SampleStencil(NumPixels * NS, 0);
  std::vector<uint8> OnGround(NumPixels * NS, 0);
  const FRenderEnvironment& Env = Fr.Scene->Environment;
  const bool bEnvBackground = Env.IsValid() && Env.bVisibleToCamera;
  const int32 W = Fr.Proj.Width;
  for (int32 PY = Y0; PY < Y1; ++PY)
    for (int32 PX = X0; PX < X1; ++PX) {
      FPixelBackground Backdrop(Fr, PX, PY);
      Layers.Pixels[size_t(PY) * W + PX].Guide = 0;
      for (int32 S = 0; S < NS; ++S) {
        const size_t I = At(PX, PY, S);
        const FVisSample& V = Vis[I];
        if (V.Tri != kNone) SampleStencil[I] = Fr.Meshes[Fr.Tris[V.Tri].Mesh].Mesh->Stencil;
        if (S == Fr.Samples) continue;  // the centre sample is never shaded
        const size_t O = size_t(PY) * W + PX;
        const float SX = PX + Fr.Jitter[S].X, SY = PY + Fr.Jitter[S].Y;
        if (V.Tri != kNone) {
          const FDrawTri& T = Fr.Tris[V.Tri];
          const FMeshFrame& MF = Fr.Meshes[T.Mesh];
          FSurfaceInputs In;
          if (SurfaceInputsAt(Fr, T, SX, SY, In)) {
            Light[I] = Shade(Fr, *MF.Material, In, PX, PY, S);
            if (S == 0) {
              Layers.Pixels[O].SetGuide(In.Position, In.Normal);
            }
          }
        } else if (bEnvBackground) {
          bool bGround = false;
          FVec3f Point;
          Light[I] = Backdrop.Sample(S, SX, SY, bGround, Point);
          OnGround[I] = bGround ? 1 : 0;
          if (S == 0 && bGround) {
            Layers.Pixels[O].SetGuide(Point, {0, 0, 1});
          }
        } else {
          Light[I].Rest = Env.BackgroundColor;
        }
      }
    }

  // Translucent triangles, far to near, blended over what is behind them;
  // what they let through of the open light stays open. At the centre sample
  // only the nearest hit matters, for the stencil.
  for (uint32 D : Fr.TranslucentBins[Tile]) {
    const FDrawTri& T = Fr.Tris[D];
    const FMeshFrame& MF = Fr.Meshes[T.Mesh];
    ForEachCoveredSample(Fr, T, X0, Y0, X1, Y1, NS,
                         [&](int32 PX, int32 PY, int32 S, float SX, float SY, const FVec3f& L) {
                           const size_t I = At(PX, PY, S);
                           const float Z = Depth(T, L);
                           if (!(Z < Vis[I].Depth) || Z < MinDepth) return;
                           if (S == Fr.Samples) {
                             Vis[I].Depth = Z;
                             SampleStencil[I] = MF.Mesh->Stencil;
                             return;
                           }
                           FSurfaceInputs In;
                           if (!SurfaceInputsAt(Fr, T, SX, SY, In)) return;
                           const float A = EvaluateOpacity(*MF.Material, *Fr.Textures, In);
                           if (A <= 0.0f) return;
                           const FSampleLight Lit = Shade(Fr, *MF.Material, In, PX, PY, S);
                           FSampleLight& C = Light[I];
                           const FLinearColor LitAll = Sum(Lit.Rest, Scaled(Lit.Open, Lit.Visibility));
                           C.Rest = Lerp(C.Rest, LitAll, A);
                           C.Open = Scaled(C.Open, 1.0f - A);
                           if (MF.Mesh->Stencil != 0) SampleStencil[I] = MF.Mesh->Stencil;
                         });
  }

  // Resolve: the samples' means of each part, the visibility as the share of
  // the open light that arrives, the share of samples in a layer, the centre's stencil.
  const float K = Fr.Exposure / float(Fr.Samples);
  for (int32 PY = Y0; PY < Y1; ++PY)
    for (int32 PX = X0; PX < X1; ++PX) {
      double Rest[3] = {0, 0, 0}, Open[3] = {0, 0, 0}, Arrived = 0.0, OpenLum = 0.0;
      int32 Covered = 0, Ground = 0;
      // A pixel whose samples see different surfaces mixes their visibility:
      // it lends none to its neighbours (see FOcclusionLayers::bGuided).
      bool bOneSurface = true;
      const auto SurfaceOf = [&](size_t I) {
        return Vis[I].Tri != kNone ? Fr.Tris[Vis[I].Tri].Mesh : (OnGround[I] ? kNone - 1 : kNone);
      };
      const uint32 FirstSurface = SurfaceOf(At(PX, PY, 0));
      for (int32 S = 0; S < Fr.Samples; ++S) {
        const size_t I = At(PX, PY, S);
        bOneSurface &= SurfaceOf(I) == FirstSurface;
        const FLinearColor R = Sane(Light[I].Rest), Op = Sane(Light[I].Open);
        const float Through = Light[I].Visibility;
        const float Share = std::isfinite(Through) ? std::clamp(Through, 0.0f, 1.0f) : 1.0f;
        Rest[0] += R.R, Rest[1] += R.G, Rest[2] += R.B;
        Open[0] += Op.R, Open[1] += Op.G, Open[2] += Op.B;
        const double Lum = Luminance(Op);
        OpenLum += Lum;
        Arrived += Lum * Share;
        Covered += SampleStencil[I] != 0;
        Ground += OnGround[I];
      }
      const size_t O = size_t(PY) * W + PX;
      Out.Pixels[O] = {float(Rest[0]) * K, float(Rest[1]) * K, float(Rest[2]) * K, 1.0f};
      FOcclusionPixel& Layer = Layers.Pixels[O];
      for (int32 C = 0; C < 3; ++C) Layer.Open[C] = float(Open[C]) * K;
      Layer.Visibility = OpenLum > 0.0 ? float(Arrived / OpenLum) : 1.0f;
      Layer.GroundCover = float(Ground) / float(Fr.Samples);
      if (!bOneSurface && Layer.Guide) Layer.Guide = 2;
      Out.LayerCoverage[O] = float(Covered) / float(Fr.Samples);
      Out.Stencil[O] = SampleStencil[At(PX, PY, Fr.Samples)];
    }
}

}  // namespace kelvo::renderer::raster
