/*
 * Renders one tile of the image from a prepared frame. RenderTile first finds the nearest opaque
 * or masked triangle for every sample, then shades each sample or gives it the background, blends
 * the translucent triangles on top and finally averages the samples into the output. The order
 * matters: shading reads the triangle the first pass stored, and blending needs both its depth and
 * the colour behind. The pixel centre rides along as one extra sample that yields only a stencil.
 * The frame is only read and output writes stay inside the tile, so no two tiles write the same
 * pixel.
 */
#include "engine/renderer/raster/TileRender.h"

#include <algorithm>
#include <cmath>

#include "engine/renderer/Backdrop.h"
#include "engine/renderer/Environment.h"
#include "engine/renderer/raster/MaterialEval.h"
#include "engine/renderer/raster/MeshPrep.h"
#include "engine/renderer/raster/Occlusion.h"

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

// What the camera sees where it meets no mesh: the environment, projected
// onto the backdrop when there is one, with the ground's contact shadow.
FLinearColor Background(const FFrame& Fr, int32 PX, int32 PY, int32 Sample, float SX, float SY, float& OutShadow) {
  const FRenderScene& Scene = *Fr.Scene;
  OutShadow = 0.0f;
  const FVec3f Dir = CameraRay(Fr.Proj, SX, SY);
  FBackdropHit Hit;
  if (!IntersectBackdrop(Scene.Backdrop, CameraRayOrigin(Fr.Proj, SX, SY), Dir, Hit))
    return SampleEnvironment(Scene.Environment, Dir);
  FLinearColor C = SampleEnvironment(Scene.Environment, BackdropLookupDirection(Scene.Backdrop, Hit.Position));
  if (!Hit.bGround) return C;
  const float Share =
      GroundLightShare(Fr, Hit.Position, MakeOcclusionSeed(Fr, PX, PY, Sample), Fr.LightJitter[size_t(Sample)]);
  // A share of 0.7 leaves a shadow opacity of 0.3 and dims the colour to 70 percent.
  OutShadow = 1.0f - Share;
  return {C.R * Share, C.G * Share, C.B * Share, 1.0f};
}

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

FLinearColor Shade(const FFrame& Fr, const FRenderMaterial& M, const FSurfaceInputs& In, int32 PX, int32 PY,
                   int32 Sample) {
  FSurface Surface = EvaluateSurface(M, *Fr.Textures, In);
  Surface.LightSample = Fr.LightJitter[size_t(Sample)];
  // Occlusion rays are costly, and an unlit surface or a frame without environment light would not
  // use the result.
  if (Fr.Lighting.Environment && !Surface.bUnlit)
    Surface.EnvironmentVisibility = EnvironmentVisibility(Fr, Surface.Position, Surface.GeoNormal, Surface.Normal,
                                                          MakeOcclusionSeed(Fr, PX, PY, Sample));
  return ShadeSurface(Surface, Fr.Lighting);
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

void RenderTile(const FFrame& Fr, int32 TileX, int32 TileY, FRenderedImage& Out) {
  const int32 X0 = TileX * kTile, Y0 = TileY * kTile;
  const int32 X1 = std::min(X0 + kTile, Fr.Proj.Width), Y1 = std::min(Y0 + kTile, Fr.Proj.Height);
  const int32 TW = X1 - X0;
  const int32 NS = Fr.Samples + 1;  // the last one is the pixel centre, for the stencil only
  const size_t NumPixels = size_t(TW) * (Y1 - Y0);
  std::vector<FVisSample> Vis(NumPixels * NS);
  const size_t Tile = size_t(TileY) * Fr.TilesX + TileX;
  auto At = [&](int32 PX, int32 PY, int32 S) { return (size_t(PY - Y0) * TW + (PX - X0)) * NS + S; };
  // Clipping puts corners right on the near plane, where the interpolated depth can round to
  // slightly below kNear; the slack keeps such samples.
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
                           // Strictly nearer, so of two equal depths the one binned first stays;
                           // the negation also drops NaN.
                           if (!(Z < V.Depth) || Z < MinDepth) return;
                           if (bMasked) {
                             FSurfaceInputs In;
                             if (!SurfaceInputsAt(Fr, T, SX, SY, In)) return;
                             // A cut-out sample leaves Vis untouched, so a surface farther away
                             // can still claim it, whatever the order of the bin.
                             if (EvaluateOpacity(*MF.Material, *Fr.Textures, In) < MF.Material->AlphaCutoff) return;
                           }
                           V = {Z, D};
                         });
  }

  // Shade each sample once.
  std::vector<FLinearColor> Colour(NumPixels * NS);
  std::vector<uint8> SampleStencil(NumPixels * NS, 0);
  // The shadow output is optional: an empty ShadowOpacity means it is not wanted.
  const bool bShadowOut = !Out.ShadowOpacity.empty();
  std::vector<float> SampleShadow(bShadowOut ? NumPixels * NS : 0, 0.0f);
  const FRenderEnvironment& Env = Fr.Scene->Environment;
  const bool bEnvBackground = Env.IsValid() && Env.bVisibleToCamera;
  for (int32 PY = Y0; PY < Y1; ++PY)
    for (int32 PX = X0; PX < X1; ++PX)
      for (int32 S = 0; S < NS; ++S) {
        const size_t I = At(PX, PY, S);
        const FVisSample& V = Vis[I];
        if (V.Tri != kNone) SampleStencil[I] = Fr.Meshes[Fr.Tris[V.Tri].Mesh].Mesh->Stencil;
        if (S == Fr.Samples) continue;  // the centre sample is never shaded
        const float SX = PX + Fr.Jitter[S].X, SY = PY + Fr.Jitter[S].Y;
        if (V.Tri != kNone) {
          const FDrawTri& T = Fr.Tris[V.Tri];
          const FMeshFrame& MF = Fr.Meshes[T.Mesh];
          FSurfaceInputs In;
          Colour[I] =
              SurfaceInputsAt(Fr, T, SX, SY, In) ? Shade(Fr, *MF.Material, In, PX, PY, S) : FLinearColor(0, 0, 0, 1);
        } else if (bEnvBackground) {
          float Shadow = 0.0f;
          Colour[I] = Background(Fr, PX, PY, S, SX, SY, Shadow);
          if (bShadowOut) SampleShadow[I] = Shadow;
        } else {
          Colour[I] = Env.BackgroundColor;
        }
      }

  // Translucent triangles, far to near, blended over what is behind them. At
  // the centre sample only the nearest hit matters, for the stencil.
  for (uint32 D : Fr.TranslucentBins[Tile]) {
    const FDrawTri& T = Fr.Tris[D];
    const FMeshFrame& MF = Fr.Meshes[T.Mesh];
    ForEachCoveredSample(Fr, T, X0, Y0, X1, Y1, NS,
                         [&](int32 PX, int32 PY, int32 S, float SX, float SY, const FVec3f& L) {
                           const size_t I = At(PX, PY, S);
                           const float Z = Depth(T, L);
                           // Shaded samples compare against the opaque depth alone and never
                           // change it, so each translucent layer in front of it gets its turn to
                           // blend. The centre sample does lower its depth, which leaves the
                           // nearest layer's stencil at the end.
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
                           const FLinearColor Lit = Shade(Fr, *MF.Material, In, PX, PY, S);
                           FLinearColor& C = Colour[I];
                           // A lerp by opacity: 0.2 behind, 1.0 lit and A = 0.25 give 0.2 + 0.8 *
                           // 0.25 = 0.4. The result is right only while the bin runs far to near.
                           C = {C.R + (Lit.R - C.R) * A, C.G + (Lit.G - C.G) * A, C.B + (Lit.B - C.B) * A, 1.0f};
                           // Stencil 0 means no layer, so such a surface does not erase the mark
                           // of one behind it.
                           if (MF.Mesh->Stencil != 0) SampleStencil[I] = MF.Mesh->Stencil;
                         });
  }

  // Resolve: the samples' mean, the share of samples in a layer, the centre's stencil.
  const float K = Fr.Exposure / float(Fr.Samples);
  for (int32 PY = Y0; PY < Y1; ++PY)
    for (int32 PX = X0; PX < X1; ++PX) {
      double Acc[3] = {0, 0, 0};
      int32 Covered = 0;
      float Shadow = 0.0f;
      for (int32 S = 0; S < Fr.Samples; ++S) {
        const size_t I = At(PX, PY, S);
        Acc[0] += Colour[I].R;
        Acc[1] += Colour[I].G;
        Acc[2] += Colour[I].B;
        // Three of four samples with a non-zero stencil give a coverage of 0.75; the centre sample
        // is not counted.
        Covered += SampleStencil[I] != 0;
        if (bShadowOut) Shadow += SampleShadow[I];
      }
      const size_t O = size_t(PY) * Fr.Proj.Width + PX;
      Out.Pixels[O] = {float(Acc[0]) * K, float(Acc[1]) * K, float(Acc[2]) * K, 1.0f};
      Out.LayerCoverage[O] = float(Covered) / float(Fr.Samples);
      Out.Stencil[O] = SampleStencil[At(PX, PY, Fr.Samples)];
      // Shadow is a fraction, not light, so the exposure in K is left out.
      if (bShadowOut) Out.ShadowOpacity[O] = Shadow / float(Fr.Samples);
    }
}

}  // namespace kelvo::renderer::raster
